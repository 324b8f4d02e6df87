// The window's assignment and message lists against plain reference copies: random sequences of
// refreshes, the model checked after every step, and nothing rebuilt (no reset, no change signal
// for a row that stayed the same).
#include <QSignalSpy>
#include <QtTest>

#include <random>
#include <set>
#include <vector>

#include "console/qt/list_models.h"

using namespace tessary;

// Each list model is driven by random steps and compared, through its Qt indexes, with a vector
// the test keeps itself. The drive list gets a whole new set of rows each step, so its change
// signals are held against a row-by-row difference; the message list is handed a log that only
// grows. Both seeds are fixed, so a failing step comes back on the next run.
class ListModelsTest : public QObject {
  Q_OBJECT

 private slots:
  void driveListFollowsEveryRefreshRowForRow();
  void messageListOnlyAppends();
};

namespace {

// A change in the id, the duplicate mark or a single cell makes a row different and so calls for a
// signal.
bool Same(const DriveListRow& a, const DriveListRow& b) {
  return a.id == b.id && a.duplicate == b.duplicate && std::equal(std::begin(a.cells), std::end(a.cells), b.cells);
}

}  // namespace

void ListModelsTest::driveListFollowsEveryRefreshRowForRow() {
  std::mt19937 random(20240917);
  const auto pick = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  TDriveListModel model(nullptr);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  std::vector<DriveListRow> shown;  // the reference: what the list shows now
  for (int step = 0; step < 400; ++step) {
    // Mostly small edits of what is shown, sometimes a list of its own.
    std::vector<DriveListRow> next = pick(5) == 0 ? std::vector<DriveListRow>() : shown;
    // The draw runs from 0 to the current size: three rows may become 0, 1 or 2, or stay 3.
    if (pick(3) == 0 && !next.empty()) next.resize(static_cast<std::size_t>(pick(static_cast<int>(next.size()) + 1)));
    while (pick(3) == 0) next.push_back({});
    for (DriveListRow& row : next) {
      if (pick(4) != 0) continue;
      row.id = pick(50);
      // With only three letters to draw from, an edited row often ends up equal to the old one,
      // which must then give no signal.
      row.cells[pick(kDriveColumnCount)] = std::string(1, static_cast<char>('a' + pick(3)));
      row.duplicate = pick(2) == 0;
    }
    // Made anew before each refresh, so it holds the signals of this step alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.fnSetRows(next);
    std::set<int> changed_rows;
    for (const QList<QVariant>& signal : changed) {
      const auto from = signal[0].toModelIndex();
      const auto to = signal[1].toModelIndex();
      // One signal may span several rows; the set counts a row once even when two signals cover
      // it.
      for (int row = from.row(); row <= to.row(); ++row) changed_rows.insert(row);
    }
    // Only rows present before and after can have changed: going from five rows to three, rows 0
    // to 2 are compared.
    for (std::size_t row = 0; row < std::min(shown.size(), next.size()); ++row) {
      QCOMPARE(changed_rows.count(static_cast<int>(row)) == 1, !Same(shown[row], next[row]));
    }
    shown = next;
    QCOMPARE(model.rowCount(), static_cast<int>(shown.size()));
    for (std::size_t row = 0; row < shown.size(); ++row) {
      for (int column = 0; column < kDriveColumnCount; ++column) {
        QCOMPARE(model.index(static_cast<int>(row), column).data().toString().toStdString(), shown[row].cells[column]);
      }
      QCOMPARE(model.index(static_cast<int>(row), 0).data(Qt::AccessibleDescriptionRole).toString(),
               QString(shown[row].duplicate ? "duplicate" : "drive"));
    }
  }
  QCOMPARE(resets.count(), 0);
}

void ListModelsTest::messageListOnlyAppends() {
  std::mt19937 random(7);
  TMessageListModel model(nullptr);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  std::vector<MessageEntry> log;
  for (int step = 0; step < 200; ++step) {
    const int added = std::uniform_int_distribution<int>(0, 3)(random);
    for (int i = 0; i < added; ++i) {
      // `i` is at most 2, so a step's entries take the kinds 1, 3 and 4 in that order.
      log.push_back({static_cast<EntryKind>(std::vector<int>{1, 3, 4}[static_cast<std::size_t>(i % 3)]),
                     "entry " + std::to_string(log.size()), static_cast<std::time_t>(step)});
    }
    const int before = model.rowCount();
    inserted.clear();
    // The whole log is passed each time, and the model finds the new tail itself; three new
    // entries must still arrive as one insertion.
    QCOMPARE(model.fnAppendNew(log), added != 0);
    QCOMPARE(inserted.count(), added != 0 ? 1 : 0);
    if (added != 0) QCOMPARE(inserted[0][1].toInt(), before);  // at the end only
    QCOMPARE(model.rowCount(), static_cast<int>(log.size()));
    for (std::size_t row = 0; row < log.size(); ++row) {
      QCOMPARE(model.index(static_cast<int>(row), 0).data().toString().toStdString(), log[row].text);
      QCOMPARE(model.index(static_cast<int>(row), 1).data().toString().toStdString(), fnMessageTimeText(log[row].when));
    }
  }
}

QTEST_MAIN(ListModelsTest)
#include "list_models_test.moc"
