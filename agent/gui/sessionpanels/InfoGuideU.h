#pragma once
// The information guides the user may search: each guide with its contact-data keys in the
// server's order, and the loader that fills a combo box with them.

#include "QxCommon/QxObjectListU.h"
#include "QxCommon/QxObjectU.h"

#include <memory>

class QComboBox;

// The selectable values of a contact-data key, shown by GUI name.
class TUDataValueList : public TQxObjectList {
public:
    TUDataValueList();
    QString ClassName() const override { return QStringLiteral("TUDataValueList"); }
    // The database name of the value with that GUI name, else GUIName itself.
    QString GetDBNameFromGUIName(const QString& GUIName) const;
    // The GUI name of the value with that database name, else DBName itself.
    QString GetGUINameFromDBName(const QString& DBName) const;
};

// A key a guide is searched by: database name the contact-data key, GUI name its description.
class TUDataKey : public TQxObject {
public:
    TUDataKey(const QString& DBName, const QString& GUIName);
    QString ClassName() const override { return QStringLiteral("TUDataKey"); }
    TUDataValueList& Values() { return FValues; }

private:
    TUDataValueList FValues;
};

// A guide's keys in the server's order (owned).
class TUDataKeyList : public TQxObjectList {
public:
    TUDataKeyList();
    QString ClassName() const override { return QStringLiteral("TUDataKeyList"); }
    TUDataKey* Key(int Index) const { return static_cast<TUDataKey*>(Objects(Index)); }
};

// A guide: GUI name its name, database name its id in decimal.
class TInfoGuide : public TQxObject {
public:
    TInfoGuide(int ID, const QString& Name);
    QString ClassName() const override { return QStringLiteral("TInfoGuide"); }
    // The id; -1 when the database name is no number.
    int GetId() const override;
    TUDataKeyList Keys;
};

class TInfoGuideLoader {
public:
    // Reads the user's guides ("GuideGetByCurrent") into ComboBox, one item per guide holding the
    // guide (GuideOf). The guides of the items before are freed; the rest belong to the combo box
    // and go with it. True when the combo box holds at least one guide. Database errors propagate.
    static bool LoadFromDB(QComboBox* ComboBox);
    // The guide of the combo box's item; nullptr for an item without one.
    static TInfoGuide* GuideOf(const QComboBox* ComboBox, int Index);
};
