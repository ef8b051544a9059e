#include "QxCommon/LogU.h"

// Placeholder bodies: logging writes nothing yet.

TTraceArg::TTraceArg(int V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(unsigned V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(long V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(unsigned long V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(long long V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(unsigned long long V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(bool V) : FText(V ? QStringLiteral("-1") : QStringLiteral("0")) {}
TTraceArg::TTraceArg(char V) : FText(QString(QLatin1Char(V))) {}
TTraceArg::TTraceArg(double V) : FText(QString::number(V)) {}
TTraceArg::TTraceArg(const QString& V) : FText(V) {}
TTraceArg::TTraceArg(const char* V) : FText(QString::fromUtf8(V)) {}
TTraceArg::TTraceArg(const TObject* V) : FText(V ? V->ClassName() : QString()) {}

TQxLogger::TQxLogger(const QString& ModuleName, TQxMasterLogger* Master) : FModule(ModuleName), FMaster(Master) {}
TQxLogger::~TQxLogger() = default;
void TQxLogger::Log(TLogType, const QString&, const QString&, const QString&, const QStringList&, int, int) {}
void TQxLogger::LogAgent(TLogType, const QString&, const QString&, const QString&, const QString&, const QString&, const QStringList&, int, int) {}
void TQxLogger::Debug(const QString&) {}
void TQxLogger::Trace(const QString&, const QString&, const QString&, std::initializer_list<TTraceArg>, bool) {}
bool TQxLogger::InitLogToFile(const QString&, int, int, const QString&) { return true; }
QString TQxLogger::NameOfLogFile(int, int, const QString&) { return {}; }
QString TQxLogger::Header(const QString&) const { return {}; }
void TQxLogger::SetHeader(const QString&, const QString&) {}
void TQxLogger::AddThreadToLog(quint32) {}
void TQxLogger::RemoveThreadFromLog(quint32) {}
bool TQxLogger::IsUsedByThread(quint32) const { return false; }
int TQxLogger::ThreadCount() const { return 0; }
bool TQxLogger::LogToBuffer() const { return FLogToBuffer; }
void TQxLogger::SetLogToBuffer(bool Value) { FLogToBuffer = Value; }
QString TQxLogger::FileName() const { return FFileName; }
QString TQxLogger::CrashDumpFileName() const { return FCrashDumpFileName; }
QString TQxLogger::ShortenText(const QString& Text, int, int) { return Text; }

TQxMasterLogger::TQxMasterLogger(const QString& ApplicationName) : FApplicationName(ApplicationName) {}
TQxMasterLogger::~TQxMasterLogger() = default;
TQxLogger* TQxMasterLogger::CreateLog(const QString&) { return nullptr; }
TQxLogger* TQxMasterLogger::MyLog() const { return nullptr; }
std::shared_ptr<TQxLogger> TQxMasterLogger::MyLogShared() const { return {}; }
void TQxMasterLogger::AddThreadToLog(quint32) {}
void TQxMasterLogger::RemoveThreadFromLog(quint32) {}
void TQxMasterLogger::RemoveThreadFromLog() {}
bool TQxMasterLogger::InitIniFile(const QString&) { return true; }
void TQxMasterLogger::WriteToLog(const QString&, TLogLevel, const QString&) {}
void TQxMasterLogger::WriteToEventLog(const QString&, quint32, quint16, const QStringList&) {}
void TQxMasterLogger::ReadOldLogFiles(int, qint64, const QString&, const QStringList&, QString&, std::vector<TOldLogFile>&, QStringList&) {}
QString TQxMasterLogger::Vazad() const { return FAgent; }
void TQxMasterLogger::SetVazad(const QString& Value) { FAgent = Value; }
int TQxMasterLogger::LogCount() const { return 0; }
quint32 TQxMasterLogger::CurrentThreadId() { return 0; }
void TQxMasterLogger::SetEventLogWriter(TEventLogWriter) {}

TQxMasterLogger* MasterLogger() { return nullptr; }
TQxLogger* MyLog() { return nullptr; }
void Log(TLogType, const QString&, const QString&, const QString&, const QStringList&, int, int) {}
void LogAgent(TLogType, const QString&, const QString&, const QString&, const QString&, const QString&, const QStringList&, int, int) {}
void SetLogHeader(TQxLogger*, const QString&, const QString&) {}
bool LogSensitiveActive(const QString&) { return false; }
