#pragma once
// The address-book search: nine criteria joined into one filter, a choice of book and a Search
// button; the entries found (at most 200 shown) are kept until the next search. The owner fills
// the book choice and shows the results.

#include <QFrame>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class TPhonebookSearchCriteriaFrm;
class TQxPhonebookSearchEntries;
class TQxPhonebookRootFolder;

class TPhonebookSearchFrm : public QFrame {
    Q_OBJECT
public:
    explicit TPhonebookSearchFrm(QWidget* Parent = nullptr);
    ~TPhonebookSearchFrm() override;

    // Runs a search (the Search button; owners may call it from their own handler).
    void btnSearchClick();
    bool HasSearchResults() const;
    // The entries found; nullptr before a search and after a failed one.
    TQxPhonebookSearchEntries* SearchResultList() const { return FSearchResultList.get(); }
    // The filter the ticked criteria give, in the table's order joined by " AND ".
    QString SearchString() const;
    // Adds a book to the choice.
    void AddBook(TQxPhonebookRootFolder* Book);
    // The chosen book: an item selected, not a name typed by hand.
    TQxPhonebookRootFolder* ChosenBook() const;

    // "&Search" is the default button while the focus is in the frame.
    void FrameEnter();
    void FrameExit();

    QLabel* lblIn;
    QComboBox* cbPhonebookSearch;
    QScrollArea* sbSearchParams;
    QPushButton* btnSearch;
    TPhonebookSearchCriteriaFrm* SearchCriteriaOrg;
    TPhonebookSearchCriteriaFrm* SearchCriteriaOrgUnit;
    TPhonebookSearchCriteriaFrm* SearchCriteriaSurName;
    TPhonebookSearchCriteriaFrm* SearchCriteriaGivenName;
    TPhonebookSearchCriteriaFrm* SearchCriteriaTitle;
    TPhonebookSearchCriteriaFrm* SearchCriteriaPostalAddress;
    TPhonebookSearchCriteriaFrm* SearchCriteriaCountry;
    TPhonebookSearchCriteriaFrm* SearchCriteriaPhoneNumber;
    TPhonebookSearchCriteriaFrm* SearchCriteriaNotes;

private:
    std::array<TPhonebookSearchCriteriaFrm*, 9> Criteria() const;
    void FocusChanged(QWidget* Old, QWidget* Now);

    std::unique_ptr<TQxPhonebookSearchEntries> FSearchResultList;
};
