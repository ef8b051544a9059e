#pragma once
// Vazad's automation type library as seen on the session bus: the interfaces of "QxAgent" with
// their members in type-library order, written as D-Bus introspection whose annotations carry
// what the bus has no words for (Ixo.Automation.DispId, .HelpString, .Guid).
//
// Mapping: BSTR "s", long and enumerations "i", automation Boolean "b", DATE "d" (the TDateTime
// value, local time), interface "o" (the null interface is "/"). Readers with an index are
// methods; the other readers are properties that emit no change signal.

#include <QString>
#include <QStringList>

namespace qxagenttypelib {

inline constexpr char LibraryName[] = "QxAgent";
inline constexpr char LibraryGuid[] = "{1F989596-8302-4005-932A-B5C21282465B}";
// Bus name = program identifier = library "." class.
inline constexpr char ServiceName[] = "QxAgent.TQxAgentCOM";

inline constexpr char IQxAgentCOM[] = "QxAgent.IQxAgentCOM";
inline constexpr char IQxAgentCOMEvents[] = "QxAgent.IQxAgentCOMEvents";
inline constexpr char IContact[] = "QxAgent.IContact";
inline constexpr char IContactData[] = "QxAgent.IContactData";
inline constexpr char IContactDataItem[] = "QxAgent.IContactDataItem";

// The generic interfaces every automation object of ours may carry besides its own.
inline constexpr char ClassFactory[] = "Ixo.Automation.ClassFactory";
inline constexpr char ObjectInterface[] = "Ixo.Automation.Object";
inline constexpr char ConnectionPoint[] = "Ixo.Automation.ConnectionPoint";
// A member that failed (the automation E_UNEXPECTED); arguments: description, source.
inline constexpr char ErrorUnexpected[] = "Ixo.Automation.Error.E_UNEXPECTED";

// The <interface> element of one of the names above (empty for an unknown name).
QString InterfaceXml(const QString& Name);
// A whole introspection document: the interfaces named, the standard ones, and child nodes.
QString NodeXml(const QStringList& Interfaces, const QStringList& Children = {});

} // namespace qxagenttypelib
