// Writes the program's own alert tones as 16-bit mono PCM WAV files: the ringing tone (two
// 440/480 Hz bursts) and the VIP tone (three rising notes). Usage: make-tones <folder>.
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rate = 16000;

// One stretch of a tone: F1 alone, or F1 and F2 mixed when both are above 0.
struct TSegment {
    double F1, F2;  // 0: silence
    double Seconds;
};

QByteArray Samples(const std::vector<TSegment>& Segments)
{
    QByteArray pcm;
    QDataStream out(&pcm, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (const TSegment& s : Segments) {
        // 0.4 s gives 6400 samples, or 12800 bytes.
        const int n = int(s.Seconds * Rate);
        const int fade = Rate / 100;  // 10 ms edges, so no click
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / Rate;
            double v = 0;
            if (s.F1 > 0)
                v = (std::sin(2 * M_PI * s.F1 * t) + (s.F2 > 0 ? std::sin(2 * M_PI * s.F2 * t) : 0.0)) / (s.F2 > 0 ? 2 : 1);
            // Rises from 0 at the first sample through 0.5 at sample 80 to 1 at sample 160, and
            // falls the same way to 0 at the last one.
            const double edge = std::min({1.0, double(i) / fade, double(n - 1 - i) / fade});
            // The mix above is halved for two frequencies, so v stays within -1 and 1 and the peak
            // is about 19660, well inside qint16.
            out << qint16(std::lround(v * edge * 0.6 * 32767));
        }
    }
    return pcm;
}

bool WriteWav(const QString& Path, const QByteArray& Pcm)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // 36 is 4 for "WAVE", 24 for the format chunk and 8 for the data chunk header.
    out << quint32(36 + Pcm.size());
    out.writeRawData("WAVEfmt ", 8);
    // Chunk length, PCM, one channel, samples per second, bytes per second, bytes per sample and
    // bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(Rate) << quint32(Rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(Pcm.size());
    out.writeRawData(Pcm.constData(), int(Pcm.size()));
    // The flush brings out a write error that buffering would hide until the file closes.
    return out.status() == QDataStream::Ok && f.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-tones <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path()))
        return 1;
    // The second file is not tried when the first fails; either failure ends with 1, wrong usage
    // with 2.
    const bool ok = WriteWav(dir.filePath(QStringLiteral("BRISKO_Ringing.wav")),
                             Samples({{440, 480, 0.4}, {0, 0, 0.2}, {440, 480, 0.4}, {0, 0, 0.4}}))
                    && WriteWav(dir.filePath(QStringLiteral("BRISKO_VIPContact.wav")),
                                Samples({{659.3, 0, 0.15}, {0, 0, 0.05}, {784.0, 0, 0.15}, {0, 0, 0.05}, {1046.5, 0, 0.3}}));
    return ok ? 0 : 1;
}
