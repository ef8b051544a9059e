#include "QxCommon/ClassesU.h"

TStringList::TStringList(const QStringList& Strings) { AddStrings(Strings); }
TStringList::~TStringList() { Clear(); }
void TStringList::Assign(const TStringList&) {}
void TStringList::AddStrings(const TStringList&) {}
void TStringList::AddStrings(const QStringList&) {}
QString TStringList::Strings(int) const { return {}; }
void TStringList::SetStrings(int, const QString&) {}
TObject* TStringList::Objects(int) const { return nullptr; }
void TStringList::SetObjects(int, TObject*) {}
int TStringList::Add(const QString&) { return -1; }
int TStringList::AddObject(const QString&, TObject*) { return -1; }
void TStringList::Insert(int, const QString&) {}
void TStringList::InsertObject(int, const QString&, TObject*) {}
void TStringList::Delete(int) {}
void TStringList::Clear() {}
void TStringList::Exchange(int, int) {}
void TStringList::Move(int, int) {}
int TStringList::IndexOf(const QString&) const { return -1; }
int TStringList::IndexOfObject(const TObject*) const { return -1; }
int TStringList::IndexOfName(const QString&) const { return -1; }
bool TStringList::Find(const QString&, int& Index) const { Index = 0; return false; }
void TStringList::Sort() {}
void TStringList::CustomSort(const TStringListSortCompare&) {}
void TStringList::SetSorted(bool Value) { FSorted = Value; }
void TStringList::SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
QString TStringList::Names(int) const { return {}; }
QString TStringList::Values(const QString&) const { return {}; }
void TStringList::SetValues(const QString&, const QString&) {}
QString TStringList::ValueFromIndex(int) const { return {}; }
void TStringList::SetValueFromIndex(int, const QString&) {}
QString TStringList::DelimitedText() const { return {}; }
void TStringList::SetDelimitedText(const QString&) {}
QString TStringList::CommaText() const { return {}; }
void TStringList::SetCommaText(const QString&) {}
QString TStringList::Text() const { return {}; }
void TStringList::SetText(const QString&) {}
QStringList TStringList::ToStringList() const { return {}; }
int TStringList::CompareStrings(const QString&, const QString&) const { return 0; }
void TStringList::CheckIndex(int) const {}
void TStringList::InsertItem(int, const QString&, TObject*) {}
void TStringList::QuickSort(int, int, const TStringListSortCompare&) {}
QString TStringList::DelimitedWith(QChar, QChar, bool) const { return {}; }
void TStringList::SetDelimitedWith(const QString&, QChar, QChar, bool) {}
