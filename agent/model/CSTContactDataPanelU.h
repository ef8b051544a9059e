#pragma once
// The contact-data panel keys of the current agent: per contact source type, which contact-data
// keys the panel shows, in which order, with which label and rows, and whether a value may, must or
// must not be entered, with exceptions per errand. Read once per session.

#include "QxCommon/ClassesU.h"

#include <QString>

#include <memory>

class TQxContact;

enum TEntryPrinciple { epOptional, epLocked, epMandatory };

// "optional" and "mandatory" exactly; any other text locks the key.
TEntryPrinciple StrToEntryPrinciple(const QString& Text);

class TContactDataPanelKey : public TObject {
public:
    // A key from code: optional when Edit, else locked; no exceptions.
    TContactDataPanelKey(const QString& UDataKey, const QString& GUIDescription, bool Edit, int Rows);
    // A key from the database, its principle from the database text.
    static std::unique_ptr<TContactDataPanelKey> Create2(const QString& UDataKey, const QString& GUIDescription,
                                                         const QString& EntryPrinciple, int Rows);
    ~TContactDataPanelKey() override;

    QString ClassName() const override { return QStringLiteral("TContactDataPanelKey"); }

    void AddException(const QString& ErrandId, const QString& EntryPrinciple);
    // The errand's exception (errand ids compared ignoring case), else the key's own principle.
    TEntryPrinciple GetEntryPrinciple(const QString& ErrandId) const;

    TEntryPrinciple EntryPrinciple() const { return FEntryPrinciple; }
    QString GuiDescription() const { return FGuiDescription; }
    QString UdataKey() const { return FUdataKey; }
    bool Edit() const { return FEdit; }
    int Rows() const { return FRows; }

private:
    bool FEdit;
    QString FGuiDescription;
    int FRows;
    QString FUdataKey;
    std::unique_ptr<TStringList> FExceptions; // errand id -> key carrying its principle (owned)
    TEntryPrinciple FEntryPrinciple;
};

class TCSTContactDataPanelKeysList : public TObject {
public:
    TCSTContactDataPanelKeysList();
    ~TCSTContactDataPanelKeysList() override;
    QString ClassName() const override { return QStringLiteral("TCSTContactDataPanelKeysList"); }

    // The keys and their errand exceptions of the logged-in agent; a database error reaches the
    // caller.
    static std::unique_ptr<TCSTContactDataPanelKeysList> CreateFromDB();

    // Appends a key to its source type (found ignoring case, created when new); takes it.
    void AddKey(const QString& ContactSourceType, std::unique_ptr<TContactDataPanelKey> Key);

    TContactDataPanelKey* GetPanelKey(const QString& ContactSourceType, int Pos) const;
    // The first key of the source type with exactly that contact-data key, or nullptr.
    TContactDataPanelKey* GetPanelKeyByUdataKey(const QString& ContactSourceType, const QString& UDataKey) const;
    int GetPanelKeyCount(const QString& ContactSourceType) const;
    // The contact lacks a value for a key that is mandatory for it (its errand, and for a
    // consultation the keys of its original source type that the current one does not list).
    bool HasMandatory(const TQxContact& Contact) const;

private:
    TStringList* TypeKeys(const QString& ContactSourceType) const;
    // Keys looked up ignoring case: the exception rows and the consultation check.
    TContactDataPanelKey* KeyIgnoringCase(const QString& ContactSourceType, const QString& UDataKey) const;

    std::unique_ptr<TStringList> FCSTContactDataPanelKeys; // type -> TStringList of keys (owned)
};
