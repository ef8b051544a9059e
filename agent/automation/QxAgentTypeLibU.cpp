/*
 * Builds D-Bus introspection XML from static member tables. InterfaceXml picks a table by
 * interface name, Interface wraps it in its element, and MemberXml turns each entry into a method,
 * property or signal with its annotations. NodeXml joins several such elements with the standard
 * interfaces and the child nodes into one document. The tables are only descriptions: nothing here
 * dispatches a call, so a table has to be kept in step with the code that answers for that
 * interface.
 */
#include "agent/automation/QxAgentTypeLibU.h"

#include <vector>

namespace qxagenttypelib {

namespace {

// Both strings are borrowed pointers, which is fine for the literals used in the tables; a pointer
// to a temporary would dangle, because the tables live for the whole run. Out matters for methods
// only, as signal arguments are written without a direction.
struct TArg {
    const char* Name;
    const char* Type;
    bool Out;
};

// The tables fill this by position, so the order of the fields is part of every entry. Type and
// Access come last with defaults so that methods and signals can stop after Args; a property must
// pass an empty Args to reach them, as Reader does.
struct TMember {
    enum TKind { Method, Property, Signal } Kind;
    const char* Name;
    int DispId; // 0: none in the type library
    const char* Help;
    std::vector<TArg> Args;  // methods and signals
    const char* Type = "";   // properties
    const char* Access = ""; // properties
};

// Covers the ampersand, both angle brackets and the double quote but not the apostrophe, so the
// result belongs only in attributes written with double quotes.
QString Escaped(const QString& Text) { return Text.toHtmlEscaped(); }

// The six leading spaces suit an annotation inside a member; Interface cuts two of them for its
// own. Name is inserted as it is, only Value is escaped. Both go into a single arg call, so a
// percent sequence inside Value is not taken for a placeholder.
QString Annotation(const char* Name, const QString& Value)
{
    return QStringLiteral("      <annotation name=\"%1\" value=\"%2\"/>\n").arg(QLatin1String(Name), Escaped(Value));
}

// Gathers the annotations and arguments in body first, then wraps them in the element for the
// kind. Member names, argument names and types are written unescaped, so table entries must not
// contain markup characters.
QString MemberXml(const TMember& M)
{
    QString body;
    // Zero leaves the annotation out altogether, so a client can tell a member without an
    // identifier from one that has a number.
    if (M.DispId)
        body += Annotation("Ixo.Automation.DispId", QString::number(M.DispId));
    if (M.Help && *M.Help)
        body += Annotation("Ixo.Automation.HelpString", QString::fromUtf8(M.Help));
    // Properties return here, so Args is not read for them. The annotation tells clients that no
    // change signal will come and that a cached value may be stale; they have to read the property
    // again.
    if (M.Kind == TMember::Property) {
        body += Annotation("org.freedesktop.DBus.Property.EmitsChangedSignal", QStringLiteral("false"));
        return QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\">\n%4    </property>\n")
            .arg(QLatin1String(M.Name), QLatin1String(M.Type), QLatin1String(M.Access), body);
    }
    // The order in Args is the order on the wire, since D-Bus arguments are positional and their
    // names only informative.
    for (const TArg& a : M.Args) {
        // The introspection format lets signal arguments go only outwards, so the direction is
        // left out and Out is ignored.
        if (M.Kind == TMember::Signal)
            body += QStringLiteral("      <arg name=\"%1\" type=\"%2\"/>\n").arg(QLatin1String(a.Name), QLatin1String(a.Type));
        else
            body += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n")
                        .arg(QLatin1String(a.Name), QLatin1String(a.Type), a.Out ? QStringLiteral("out") : QStringLiteral("in"));
    }
    const QString tag = M.Kind == TMember::Signal ? QStringLiteral("signal") : QStringLiteral("method");
    // The tag fills both the opening and the closing element. For CreateCall the result is a
    // method element holding the DispId 13 and help annotations, then PhoneNumber as "s" in, then
    // Result as "b" out.
    return QStringLiteral("    <%1 name=\"%2\">\n%3    </%1>\n").arg(tag, QLatin1String(M.Name), body);
}

// Guid and Help may be null or empty, and then their annotation is left out. Members are written
// in the order of the list.
QString Interface(const char* Name, const char* Guid, const char* Help, const std::vector<TMember>& Members)
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(QLatin1String(Name));
    // Annotation indents by six spaces; dropping two gives the four that children of an interface
    // element have here.
    if (Guid && *Guid)
        xml += Annotation("Ixo.Automation.Guid", QLatin1String(Guid)).mid(2);
    if (Help && *Help)
        xml += Annotation("Ixo.Automation.HelpString", QString::fromUtf8(Help)).mid(2);
    for (const TMember& m : Members)
        xml += MemberXml(m);
    return xml + QStringLiteral("  </interface>\n");
}

// Describes a method that answers with one Boolean. In is taken by value so that the out argument
// can be appended after the inputs; Out is the name of that argument, not its type.
TMember BoolMethod(const char* Name, int DispId, const char* Help, std::vector<TArg> In = {}, const char* Out = "Result")
{
    In.push_back({Out, "b", true});
    return {TMember::Method, Name, DispId, Help, std::move(In)};
}

// The empty braces stand for Args, which must be passed to get to Type and Access. Properties are
// read-only unless the caller says otherwise.
TMember Reader(const char* Name, int DispId, const char* Help, const char* Type, const char* Access = "read")
{
    return {TMember::Property, Name, DispId, Help, {}, Type, Access};
}

// The list is built on the first call, once even if threads race for it, and handed out by
// reference afterwards. Entries follow the library's order, not that of the identifiers (3, 5, 1,
// 7 at the start), so sorting them would change the document. AddCallback and ShowURL have no out
// argument and so return nothing; ContactById and Contacts are spelled out because they return an
// object path rather than a Boolean.
const std::vector<TMember>& AgentMembers()
{
    static const std::vector<TMember> members{
        BoolMethod("AcceptIncCall", 3, "Answers an incoming call"),
        BoolMethod("ActivateAgent", 5, "Activates the Vazad"),
        {TMember::Method, "AddCallback", 1, "",
         {{"StartTime", "d", false}, {"StopTime", "d", false}, {"Domain", "s", false}, {"TargetAgent", "s", false},
          {"OutgoingAddress", "s", false}, {"Errand", "i", false}, {"Comment", "s", false}, {"TaskNumber", "s", false},
          {"Prio", "i", false}, {"Entrance", "s", false}, {"MenuChoice", "s", false}, {"Cid", "s", false}}},
        BoolMethod("AlternateCalls", 7, "Alternates between two calls"),
        BoolMethod("ChangeContactData", 9, "Add or change a contact data key to the running contact",
                   {{"key", "s", false}, {"Value", "s", false}}, "Value1"),
        BoolMethod("MakeConference", 11, "Creates a conference (three-way) call "),
        BoolMethod("CreateCall", 13, "Creates a new outbound call", {{"PhoneNumber", "s", false}}),
        BoolMethod("DropCall", 15, "Terminates the running contact"),
        BoolMethod("InitiateInquiry", 17, "Initiates an inquiry call to the supplied number", {{"PhoneNumber", "s", false}}),
        BoolMethod("MuteCall", 30, "Puts the call on hold"),
        BoolMethod("PauseAgent", 19, "Pauses the Vazad"),
        BoolMethod("RetrieveCall", 21, "Retrieves an inquiry call"),
        BoolMethod("StartRecord", 2, ""),
        BoolMethod("StopRecord", 4, ""),
        BoolMethod("TransferCall", 23, "Completes an inquiry"),
        BoolMethod("UnmuteCall", 33, "Unmutes the running contact"),
        BoolMethod("MethodEnabled", 35, "", {{"nMethodID", "i", false}}),
        Reader("ContactCount", 25, "The number of contacts in the contact list", "i"),
        {TMember::Method, "ContactById", 26, "Returns the contact with the specified contact id",
         {{"ContactId", "s", false}, {"Result", "o", true}}},
        {TMember::Method, "Contacts", 27, "Returns a contact from the contact list", {{"index", "i", false}, {"Result", "o", true}}},
        Reader("RunningContact", 29, "Returns the running contact object", "o"),
        Reader("AgentStatus", 28, "A string that represents the Vazad", "s"),
        Reader("MainWinVisible", 31, "Set whether the main window of QxAgent should be visible", "b", "readwrite"),
        BoolMethod("SendDTMF", 6, "", {{"Digits", "s", false}}, "Param2"),
        BoolMethod("ParkCall", 201, ""),
        BoolMethod("ActivateContact", 202, "", {{"ContactId", "i", false}}),
        {TMember::Method, "ShowURL", 203, "Show the contents of an HTML document in a dedicated support function.",
         {{"URL", "s", false}, {"PanelId", "s", false}, {"PanelName", "s", false}}},
        BoolMethod("DropContact", 204, "Terminates the current contact"),
    };
    return members;
}

// Identifiers count per interface: 1 is OnStateChanged here and AddCallback among the agent's
// members. The false in each argument only fills the field, as MemberXml does not read it for
// signals.
const std::vector<TMember>& EventMembers()
{
    static const std::vector<TMember> members{
        {TMember::Signal, "OnStateChanged", 1,
         "This event is sent when some state has changed. When it is received, the current value of all properties should be retrieved.",
         {}},
        {TMember::Signal, "OnVistrel", 2,
         "This event is fired when a vistrel should be done, e.g. when a call arrives or the agent requests a manual pop.",
         {{"FContact", "o", false}, {"vistrelEvent", "s", false}}},
        {TMember::Signal, "OnOperationFailed", 3, "This event is fired when an operation could not be carried out.",
         {{"functionName", "s", false}, {"reason", "s", false}, {"errorId", "i", false}}},
        {TMember::Signal, "OnUnregister", 4, "This event is fired when QxAgent is terminated, for some reason.",
         {{"reason", "s", false}}},
        {TMember::Signal, "OnAcceptIncCallInitiated", 201,
         "This event is sent when a message to  accept an incoming call is sent to Brisko Server.", {}},
    };
    return members;
}

// The contact interfaces' members have no dispatch identifiers of their own in the library.
const std::vector<TMember>& ContactMembers()
{
    static const std::vector<TMember> members{
        Reader("ContactData", 0, "", "o"),          Reader("ContactStatus", 0, "", "i"),
        Reader("ContactId", 0, "", "s"),            Reader("CurrentContactsType", 0, "", "i"),
        Reader("Running", 0, "", "b"),
    };
    return members;
}

// Items and Values need an argument, which a D-Bus property cannot take, so they are methods while
// Count stays a property.
const std::vector<TMember>& ContactDataMembers()
{
    static const std::vector<TMember> members{
        Reader("Count", 0, "", "i"),
        {TMember::Method, "Items", 0, "", {{"index", "i", false}, {"Result", "o", true}}},
        {TMember::Method, "Values", 0, "", {{"key", "s", false}, {"Result", "s", true}}},
    };
    return members;
}

const std::vector<TMember>& ContactDataItemMembers()
{
    static const std::vector<TMember> members{Reader("key", 0, "", "s"), Reader("Value", 0, "", "s")};
    return members;
}

} // namespace

// Names are compared exactly, including case. The agent, event and contact interfaces carry their
// Guid; the generic ones pass an empty one and so get no Guid annotation. A new interface needs a
// branch here, or NodeXml will silently leave it out.
QString InterfaceXml(const QString& Name)
{
    if (Name == QLatin1String(IQxAgentCOM))
        return Interface(IQxAgentCOM, "{69A587EF-134C-4B10-92A7-10A6E7FCC2AD}", "", AgentMembers());
    if (Name == QLatin1String(IQxAgentCOMEvents))
        return Interface(IQxAgentCOMEvents, "{DFE14D3B-3614-4609-B1B3-41BD6287ECF2}", "", EventMembers());
    if (Name == QLatin1String(IContact))
        return Interface(IContact, "{FEE7F2CA-1EE8-44C1-9B6B-3C19C93E8ECC}", "", ContactMembers());
    if (Name == QLatin1String(IContactData))
        return Interface(IContactData, "{F48E5736-A038-490D-A8CC-0E21B0D8F04F}", "", ContactDataMembers());
    if (Name == QLatin1String(IContactDataItem))
        return Interface(IContactDataItem, "{816C93AA-312D-4AB6-94D0-C69A3E3B3764}", "", ContactDataItemMembers());
    if (Name == QLatin1String(ClassFactory))
        return Interface(ClassFactory, "", "",
                         {{TMember::Method, "CreateInstance", 0, "", {{"Path", "o", true}}}});
    // Release has neither inputs nor a result, so its element is written empty.
    if (Name == QLatin1String(ObjectInterface))
        return Interface(ObjectInterface, "", "", {{TMember::Method, "Release", 0, "", {}}});
    // The types mirror each other: Advise gives out a cookie as "u", and Unadvise takes one back
    // as "u".
    if (Name == QLatin1String(ConnectionPoint))
        return Interface(ConnectionPoint, "", "",
                         {{TMember::Method, "Advise", 0, "", {{"Cookie", "u", true}}},
                          {TMember::Method, "Unadvise", 0, "", {{"Cookie", "u", false}}}});
    return QString();
}

// Interfaces appear in the order given. The Properties and Introspectable interfaces are added to
// every node, even one whose own interfaces have no properties, so callers should not name them in
// Interfaces.
QString NodeXml(const QStringList& Interfaces, const QStringList& Children)
{
    QString xml = QStringLiteral(
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n");
    // An unknown name yields an empty string, which adds nothing and raises no error.
    for (const QString& i : Interfaces)
        xml += InterfaceXml(i);
    // PropertiesChanged is not listed, which agrees with the false EmitsChangedSignal annotation
    // on each property.
    xml += QStringLiteral("  <interface name=\"org.freedesktop.DBus.Properties\">\n"
                          "    <method name=\"Get\">\n"
                          "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
                          "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
                          "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
                          "    </method>\n"
                          "    <method name=\"GetAll\">\n"
                          "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
                          "      <arg name=\"values\" type=\"a{sv}\" direction=\"out\"/>\n"
                          "    </method>\n"
                          "    <method name=\"Set\">\n"
                          "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
                          "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
                          "      <arg name=\"value\" type=\"v\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "  </interface>\n"
                          "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                          "    <method name=\"Introspect\">\n"
                          "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
                          "    </method>\n"
                          "  </interface>\n");
    // Child names are relative to the node described: "1" below /TQxAgentCOM stands for
    // /TQxAgentCOM/1. They are inserted unescaped.
    for (const QString& c : Children)
        xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(c);
    return xml + QStringLiteral("</node>\n");
}

} // namespace qxagenttypelib
