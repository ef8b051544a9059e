#pragma once
// Client datasets bound by name to a provider of a remote data module: parameters fetched from
// the provider, set or cleared to NULL, the result rows fetched whole on Open and walked row by
// row with fields by name; output parameters (the procedure's RETURN_VALUE, @FaultMessage) come
// back with the rows and, after a failed open, with the error.
//
// Names of parameters and fields compare without regard to case.

#include "platform/appserver/AppServerWire.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace appserver {

class TSocketConnection;

class TParam {
public:
    TParam(const QString& Name, TFieldType DataType, TParamType ParamType, const QVariant& Value)
        : FName(Name), FDataType(DataType), FParamType(ParamType), FValue(Value)
    {
    }

    const QString& Name() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    TParamType ParamType() const { return FParamType; }

    // NULL is a null QVariant.
    const QVariant& Value() const { return FValue; }
    void SetValue(const QVariant& Value) { FValue = Value; FBound = true; }
    bool IsNull() const { return FValue.isNull(); }
    // NULL.
    void Clear() { FValue = QVariant(); }
    bool Bound() const { return FBound; }
    void SetBound(bool Value) { FBound = Value; }

    QString AsString() const { return FValue.isNull() ? QString() : FValue.toString(); }
    void SetAsString(const QString& Value);
    // NULL reads as 0; a text that is no number raises EDatabaseError.
    qint64 AsInteger() const;
    void SetAsInteger(qint64 Value);
    bool AsBoolean() const { return FValue.toBool(); }
    void SetAsBoolean(bool Value);

private:
    QString FName;
    TFieldType FDataType;
    TParamType FParamType;
    QVariant FValue;
    bool FBound = false;
};

class TParams {
public:
    int Count() const { return int(FItems.size()); }
    TParam& operator[](int Index) { return FItems[size_t(Index)]; }
    const TParam& operator[](int Index) const { return FItems[size_t(Index)]; }
    TParam* FindParam(const QString& Name);
    const TParam* FindParam(const QString& Name) const;
    // Raises EDatabaseError "Parameter '<name>' not found" for a name the provider lacks.
    TParam& ParamByName(const QString& Name);
    void Clear() { FItems.clear(); }
    void Add(const TParam& P) { FItems.push_back(P); }

    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<TParam> FItems;
};

class TClientDataSet;

// A column of the open dataset; its value is that of the current row.
class TField {
public:
    TField(TClientDataSet& DataSet, int Index, const QString& Name, TFieldType DataType)
        : FDataSet(DataSet), FIndex(Index), FName(Name), FDataType(DataType)
    {
    }
    const QString& FieldName() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    int Index() const { return FIndex; }

    // NULL on an empty dataset.
    QVariant Value() const;
    bool IsNull() const { return Value().isNull(); }
    QString AsString() const;
    // NULL reads as 0; a text that is no number raises EDatabaseError.
    qint64 AsInteger() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

private:
    TClientDataSet& FDataSet;
    int FIndex;
    QString FName;
    TFieldType FDataType;
};

class TClientDataSet : public TObject {
public:
    TClientDataSet() = default;
    TClientDataSet(const QString& Name, const QString& ProviderName);
    ~TClientDataSet() override;
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    QString ClassName() const override { return QStringLiteral("TClientDataSet"); }

    // The component name ("cdsPhonebookGetEntry").
    QString Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    QString ProviderName() const { return FProviderName; }
    void SetProviderName(const QString& Value) { FProviderName = Value; }
    TSocketConnection* RemoteServer() const { return FRemoteServer; }
    void SetRemoteServer(TSocketConnection* Value) { FRemoteServer = Value; }

    TParams& Params() { return FParams; }
    const TParams& Params() const { return FParams; }
    // Replaces the parameters with the provider's: definitions, defaults, and the values the
    // provider's last execution on this connection left in its output parameters.
    void FetchParams();

    // Field names separated by ";" by which the rows are ordered (stable, ascending, NULL
    // first); empty keeps the provider's order. Takes effect at the next Open, or at once on an
    // open dataset.
    QString IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString& Value);

    // Sends the input parameters and fetches all rows; positioned at the first row. An error
    // raises and leaves the dataset closed; output parameters that came with the error are in
    // Params().
    void Open();
    void Close();
    bool Active() const { return FActive; }
    void SetActive(bool Value) { Value ? Open() : Close(); }

    int RecordCount() const { return FActive ? int(FRows.size()) : 0; }
    bool IsEmpty() const { return RecordCount() == 0; }
    // 1-based; 0 on an empty or closed dataset.
    int RecNo() const { return FActive && !FRows.empty() ? FRecNo + 1 : 0; }
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }

    int FieldCount() const { return int(FFields.size()); }
    TField& Fields(int Index) { return *FFields[size_t(Index)]; }
    TField* FindField(const QString& Name);
    // Raises EDatabaseError "Field '<name>' not found".
    TField& FieldByName(const QString& Name);

    // The current row's value of column Index (NULL off the rows).
    QVariant CurrentValue(int Index) const;

private:
    void ReadOutputParams(const QJsonObject& Reply);
    void SortRows();

    QString FName;
    QString FProviderName;
    TSocketConnection* FRemoteServer = nullptr;
    TParams FParams;
    QString FIndexFieldNames;
    bool FActive = false;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<QVector<QVariant>> FRows;
    int FRecNo = 0;
    bool FEof = true;
    bool FBof = true;
};

} // namespace appserver
