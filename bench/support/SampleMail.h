#pragma once
// A large received mail for the mail benchmarks: an HTML-only body of a chosen size and numbered
// PDF attachments of pseudo-random bytes, base64 in 76-character lines, all with CR LF.
#include <QByteArray>

#include <functional>

namespace benchsupport
{

// Size bytes that do not compress, the same for the same Seed.
inline QByteArray PseudoRandomBytes(int Seed, int Size)
{
    QByteArray b(Size, Qt::Uninitialized);
    unsigned x = 2463534242u + unsigned(Seed);
    for (char& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return b;
}

inline QByteArray Base64Lines(const QByteArray& Data)
{
    const QByteArray all = Data.toBase64();
    QByteArray out;
    out.reserve(all.size() + all.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < all.size(); i += 76)
        out += all.mid(i, 76) + "\r\n";
    return out;
}

struct TSampleMail {
    QByteArray Headers;  // From to MIME-Version, each line ending in CR LF
    QByteArray HtmlHead; // the page up to and with "<body>"
    int HtmlSize = 0;    // lines are added until the body reaches this size
    std::function<QByteArray(int)> HtmlLine;
    QByteArray FileStem; // attachment I is named FileStem + I + ".pdf"
    int Files = 0;
    int FileSize = 0;
};

// multipart/mixed: the HTML part, then the attachments.
inline QByteArray SampleMailText(const TSampleMail& S)
{
    QByteArray html = S.HtmlHead + "\r\n";
    for (int i = 0; html.size() < S.HtmlSize; ++i)
        html += S.HtmlLine(i) + "\r\n";
    html += "</body></html>\r\n";
    QByteArray m =
        S.Headers +
        "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n"
        "--mix\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
        html;
    for (int a = 0; a < S.Files; ++a) {
        const QByteArray name = S.FileStem + QByteArray::number(a) + ".pdf";
        m += "--mix\r\nContent-Type: application/pdf; name=\"" + name +
             "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
             name + "\"\r\n\r\n" + Base64Lines(PseudoRandomBytes(a, S.FileSize));
    }
    m += "--mix--\r\n";
    return m;
}

} // namespace benchsupport
