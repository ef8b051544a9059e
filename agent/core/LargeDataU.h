#pragma once
// Large texts (mail bodies, mails being written) travel between the agent and the server in
// chunks of 8192 UTF-16 units: a sender hands its text over as the server asks ("getData"), a
// receiver asks for a text chunk by chunk ("deliverData"). Transfers are keyed by id (the decimal
// contact id, or a free id) and data name. Completed texts of a contact are cached as UTF-8 files,
// so a second request is answered locally.
//
// The cache lives in a private folder of the user: $XDG_CACHE_HOME (else ~/.cache) + "/IxoMail",
// mode 0700, files 0600 (not the runtime folder: a size-limited tmpfs). A root that is a symbolic link or belongs to
// another user disables the cache; deleting never follows a link.
//
// All handler operations run on the GUI thread.

#include "QxCommon/AgentConstantsU.h"

#include <QString>

#include <memory>
#include <vector>

class TQxAgent;
class TLargeDataHandler;

enum TldhState { hsContinue, hsDone };

// Where a transfer shows its progress (a progress bar in the GUI).
class ILargeDataProgress {
public:
    virtual ~ILargeDataProgress() = default;
    virtual int Maximum() const = 0;
    virtual void SetPosition(int Value) = 0;
    virtual void SetVisible(bool Value) = 0;
};

class TLargeDataHandlerList {
public:
    TLargeDataHandlerList() = default;
    virtual ~TLargeDataHandlerList();
    TLargeDataHandlerList(const TLargeDataHandlerList&) = delete;
    TLargeDataHandlerList& operator=(const TLargeDataHandlerList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TLargeDataHandler* Item(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
    void Add(TLargeDataHandler* Handler);
    void Delete(TLargeDataHandler* Handler);
    // The first handler with this id and data name (exact), or nullptr.
    TLargeDataHandler* Get(const QString& Id, const QString& DataName) const;
    // Frees, last to first, every handler of the panel that does not free itself.
    void FreeAllByPanel(const void* Panel);

protected:
    // Frees every handler, last to first.
    void FreeHandlers();

private:
    std::vector<TLargeDataHandler*> FItems;
};

class TLargeDataSender;
class TLargeDataReceiver;

class TLargeDataSenderList : public TLargeDataHandlerList {
public:
    ~TLargeDataSenderList() override;
    TLargeDataSender* Get(const QString& Id, const QString& DataName) const;
    // Frees every sender, then the list; nothing for none.
    static void FreeAll(std::unique_ptr<TLargeDataSenderList>& List);
};

class TLargeDataReceiverList : public TLargeDataHandlerList {
public:
    ~TLargeDataReceiverList() override;
    TLargeDataReceiver* Get(const QString& Id, const QString& DataName) const;
    static void FreeAll(std::unique_ptr<TLargeDataReceiverList>& List);
};

class TLargeDataHandler {
public:
    static constexpr int ChunkSize = 8192;

    virtual ~TLargeDataHandler();
    TLargeDataHandler(const TLargeDataHandler&) = delete;
    TLargeDataHandler& operator=(const TLargeDataHandler&) = delete;

    int ContactId() const { return FContactId; }
    const QString& DataName() const { return FDataName; }
    const QString& Id() const { return FId; }
    const void* Panel() const { return FPanel; }
    const QString& Value() const { return FValue; }
    int Size() const { return FSize; }
    int SoFar() const { return FSoFar; }
    bool NoCodePage() const { return FNoCP; }
    const QString& File() const { return FFile; }
    bool SelfDest() const { return FSelfDest; }
    void SetSelfDest(bool Value) { FSelfDest = Value; }
    ILargeDataProgress* ProgressBar() const { return FProgress; }
    virtual void SetProgressBar(ILargeDataProgress* Value);

protected:
    // Contact id above 0: keyed by the decimal id with a cache file; else by FreeId.
    TLargeDataHandler(TQxAgent& Agent, TLargeDataHandlerList& Owner, int ContactId, const QString& FreeId,
                      const QString& DataName, bool NoCP, const void* Panel);
    // The whole text is here: the base caches it (contact handlers with a non-empty text).
    virtual void WhenDone();
    void MoveProgress();

    TQxAgent& FAgent;
    ILargeDataProgress* FProgress = nullptr;
    int FContactId = 0;
    QString FDataName;
    QString FId;
    const void* FPanel = nullptr; // a key only
    QString FValue;
    int FSize = 0;
    int FSoFar = 0;
    TLargeDataHandlerList& FOwner;
    bool FNoCP = false;
    QString FFile;
    bool FSelfDest = false;
};

class TLargeDataSender : public TLargeDataHandler {
public:
    // Announces itself by posting the server's first request (clear) to the agent, so the first
    // chunk leaves when the agent next drains its queue. A contact id below 1 takes the free id.
    TLargeDataSender(TQxAgent& Agent, int ContactId, const QString& DataName, const QString& Value, bool NoCP,
                     const void* Panel);
    TLargeDataSender(TQxAgent& Agent, const QString& FreeId, const QString& DataName, const QString& Value, bool NoCP,
                     const void* Panel);
    TldhState GetNext(TDataMode Mode);

private:
    void Announce(const QString& Value);
};

class TLargeDataReceiver : public TLargeDataHandler {
public:
    // Asks the server unless the text is found locally (a live sender, else the cache file).
    TLargeDataReceiver(TQxAgent& Agent, int ContactId, const QString& DataName, bool NoCP, const void* Panel);
    // An incomplete transfer is cancelled at the server.
    ~TLargeDataReceiver() override;
    virtual TldhState DataDelivered(int Size, int SoFar, const QString& Text);

protected:
    // The text was found locally: Sender (still alive), or nullptr for the cache file. Called as
    // the local completion is handled, before its DataDelivered.
    virtual void LocalDataFound(TLargeDataSender* Sender);
    void WhenDone() override;

private:
    bool FLocal = false;
    bool FLocalReported = false;
    bool FDone = false;
};

// The cache.
QString LargeDataCacheRoot(); // empty: the cache is off
bool GetLargeDataCachePath(int ContactId, const QString& DataName, QString& Path);
void DeleteLargeDataCache();
void DeleteContactLargeDataCache(int ContactId);
void DeleteLargeDataCacheFile(int ContactId, const QString& DataName);
bool LargeDataCacheFileExists(int ContactId, const QString& DataName);
bool SaveLargeDataCacheFile(int ContactId, const QString& DataName, const QString& Text);
QString LoadLargeDataCacheFile(int ContactId, const QString& DataName);

// Position of a bar of Maximum for SoFar of Size, halves to the even neighbour.
int LargeDataProgressPosition(int Maximum, int SoFar, int Size);
