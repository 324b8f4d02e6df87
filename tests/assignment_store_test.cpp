/*
 * Exercises AssignmentStore on a real SQLite file in a temporary folder, together with its key
 * file and its log. Values go in as text through the store's methods and come back through the
 * full listing, which opens passwords, or through logon readings, which do not. RawQuery looks at
 * or changes the same file without the store, to check what is really on disk or to act as another
 * program. The tests cover storage, consistent logon views, kept group rows, sealed passwords,
 * failed openings, threads and the size of the write-ahead log. A store must be activated before
 * its other operations work.
 */
#include "server/store/assignment_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/store/group_rows_cache.h"
#include "server/store/password_cipher.h"
#include "system/archivo_log.h"
#include "tests/log_messages.h"
#include "tests/logon_rows.h"
#include "tests/sqlite_raw.h"
#include "tests/temp_dir.h"

namespace tessary {
namespace {

// Binary and complete, because it also reads the database, its write-ahead log and the key file. A
// missing file gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives a row that counts as active: switched on, not deleted, without credentials. ndcususer and
// ndcuspass stay empty, so adding it needs no key. The numbers are text because the store itself
// parses them.
AssignmentValues Values(std::string user, std::string group, std::string letter = "K") {
  AssignmentValues values;
  values.ndtype = "0";
  values.ndusername = std::move(user);
  values.ndgroupname = std::move(group);
  values.ndletter = std::move(letter);
  values.ndpath = "\\\\files\\share";
  values.ndcususr = "0";
  values.ndenabled = "1";
  values.nddeleted = "0";
  return values;
}

// Keeps the order of the listing, so that tests can check the sorting as well as the ids.
std::vector<std::int64_t> Ids(const std::vector<DriveAssignment>& rows) {
  std::vector<std::int64_t> ids;
  for (const auto& row : rows) ids.push_back(row.netdriveid);
  return ids;
}

// The opened password of the one row of `user` in the full listing, the one listing that opens them.
std::string ListedPassword(AssignmentStore& store, const std::string& user) {
  // Works only for a user with exactly one active row. The count check does not stop the test, so
  // an empty string is returned when there is none and the caller's comparison fails too, instead
  // of reading past an empty vector.
  std::vector<std::string> passwords;
  for (const DriveAssignment& row : store.fnListActive()) {
    if (row.ndusername == user) passwords.push_back(row.ndcuspass);
  }
  EXPECT_EQ(passwords.size(), 1u) << user;
  return passwords.empty() ? "" : passwords.front();
}

// A store opened in a fresh system folder, logging into that folder.
class StoreTest : public ::testing::Test {
 protected:
  // The store is only constructed here, not activated. Each test does that itself, which lets some
  // of them prepare or damage the folder first.
  StoreTest() : log_(dir_.dir() + "netdrivebd.log"), store_(dir_.dir(), log_) {}

  // The names are simply appended, so dir() has to end with a path separator.
  std::string DatabasePath() const { return dir_.dir() + "netdrivebd.db3"; }
  std::string LogText() const { return ReadFile(dir_.dir() + "netdrivebd.log"); }

  // The one row of `user`, which the test added; its password is not opened.
  DriveAssignment OnlyRowOf(const std::string& user) {
    // Reads as a logon does, so it also finds rows that are switched off or deleted, which the
    // active listing leaves out.
    const auto rows = fnOwnRows(store_, user);
    EXPECT_EQ(rows.size(), 1u) << user;
    return rows.empty() ? DriveAssignment{} : rows.front();
  }

  // The password stored in row `id`, opened with the store's key file: no listing gives the
  // password of a row that is switched off or deleted.
  std::string StoredPassword(std::int64_t id) const {
    const auto stored =
        RawQuery(DatabasePath(), "SELECT ndcuspass FROM tlbNetDrive WHERE netdriveid=" + std::to_string(id));
    // Key creation is forbidden so that the helper cannot make a key by itself and hide that the
    // store has none. A NULL password is treated as an empty one.
    return PasswordCipher(dir_.dir(), KeyCreation::kForbidden).fnUnseal(stored.at(0).at(0).value_or(""));
  }

  // The order matters: the log needs the folder's path, and the store needs both. Destruction runs
  // backwards, so the store and the log are gone before the folder is.
  TempDir dir_;
  TArchivoLog log_;
  AssignmentStore store_;
};

TEST_F(StoreTest, FirstOpenCreatesTableAndIndexesAndLogsThePath) {
  // The path is known before the file is opened or created.
  EXPECT_EQ(store_.DatabasePath(), DatabasePath());
  store_.fnActivarAlmacenamiento();

  ASSERT_TRUE(std::filesystem::exists(DatabasePath()));
  // SQLite keeps the text of the CREATE statement in sqlite_master, so this compares the script as
  // it was run and not a reconstruction.
  const auto table = RawQuery(DatabasePath(), "SELECT sql FROM sqlite_master WHERE type='table' AND name='tlbNetDrive'");
  ASSERT_EQ(table.size(), 1u);
  // Compared with runs of white space made single blanks.
  const std::string sql = std::regex_replace(
      std::regex_replace(table[0][0].value(), std::regex("\\s+"), " "), std::regex("(\\() | (\\))"), "$1$2");
  EXPECT_EQ(sql,
            "CREATE TABLE tlbNetDrive ("
            "netdriveid INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE, "
            "ndtype INTEGER NOT NULL DEFAULT 0, "
            "ndusername CHAR(64), "
            "ndgroupname CHAR(64), "
            "ndletter CHAR(1), "
            "ndpath CHAR(512), "
            "ndcususr INT NOT NULL DEFAULT 0, "
            "ndcususer CHAR(64), "
            "ndcuspass CHAR(64), "
            "ndenabled INTEGER DEFAULT 1, "
            "nddeleted INTEGER DEFAULT 0)");

  const std::vector<std::pair<std::string, std::string>> indexes = {
      {"indice-nombre-grupo", "ndgroupname"}, {"indice-nombre-usuario", "ndusername"}};
  for (const auto& [index, column] : indexes) {
    const auto info = RawQuery(DatabasePath(),
                               "SELECT m.tbl_name, l.\"unique\", i.name FROM sqlite_master m, "
                               "pragma_index_list('tlbNetDrive') l, pragma_index_info(m.name) i "
                               "WHERE m.type='index' AND m.name='" + index + "' AND l.name=m.name");
    ASSERT_EQ(info.size(), 1u) << index;
    EXPECT_EQ(info[0][0], "tlbNetDrive");
    EXPECT_EQ(info[0][1], "0") << index << " is a plain index";
    EXPECT_EQ(info[0][2], column);
  }

  // The opening message must be the last line of the log: nothing is logged after a good start.
  EXPECT_TRUE(LogText().ends_with(" - Base de datos local abierto: " + DatabasePath() + "\r\n")) << LogText();
}

TEST_F(StoreTest, AddedValuesComeBackUnchanged) {
  store_.fnActivarAlmacenamiento();
  // Quotes, semicolons and pipes would break a statement or a separated text pasted together from
  // the values, so they show that each value travels whole.
  AssignmentValues values = Values("o'brien;\"x\"|y", "grupo 'a';|\"b\"", "Z");
  values.ndtype = "1";
  values.ndpath = "\\\\srv\\it's;a|\"share\"";
  values.ndcususr = "1";
  values.ndcususer = "dom\\svc;'|\"";
  values.ndcuspass = "p'a;s|s\"w ord";
  store_.fnAddAssignment(values);

  const DriveAssignment row = OnlyRowOf(values.ndusername);
  EXPECT_GT(row.netdriveid, 0);
  EXPECT_EQ(row.ndtype, 1);
  EXPECT_EQ(row.ndusername, values.ndusername);
  EXPECT_EQ(row.ndgroupname, values.ndgroupname);
  EXPECT_EQ(row.ndletter, "Z");
  EXPECT_EQ(row.ndpath, values.ndpath);
  EXPECT_EQ(row.ndcususr, 1);
  EXPECT_EQ(row.ndcususer, values.ndcususer);
  // The password needs the full listing, because the row read the logon way comes without it
  // opened.
  EXPECT_EQ(ListedPassword(store_, values.ndusername), values.ndcuspass);
  EXPECT_EQ(row.ndenabled, 1) << "default";
  EXPECT_EQ(row.nddeleted, 0) << "default";

  // An empty user name is a value like any other.
  store_.fnAddAssignment(Values("", "sin-usuario"));
  EXPECT_EQ(OnlyRowOf("").ndgroupname, "sin-usuario");
}

TEST_F(StoreTest, IdsAreNeverGivenTwiceEvenAfterClearing) {
  store_.fnActivarAlmacenamiento();
  for (const char* user : {"ana", "luis", "eva"}) store_.fnAddAssignment(Values(user, user));
  const auto before = Ids(store_.fnListActive());
  ASSERT_EQ(before.size(), 3u);
  EXPECT_TRUE(std::is_sorted(before.begin(), before.end()));

  // The ids must go on rising after the table is emptied. AUTOINCREMENT remembers the highest id
  // ever used; a plain integer key would start again at 1 in an empty table.
  store_.fnClearStore();
  EXPECT_TRUE(store_.fnListActive().empty());
  EXPECT_TRUE(RawQuery(DatabasePath(), "SELECT * FROM tlbNetDrive").empty());

  store_.fnAddAssignment(Values("ana", "ana"));
  // before is sorted, so its last element is the highest id given out so far.
  EXPECT_GT(OnlyRowOf("ana").netdriveid, before.back());
}

TEST_F(StoreTest, UserListKeepsSwitchedOffRowsActiveListsDoNot) {
  store_.fnActivarAlmacenamiento();
  for (const char* letter : {"J", "K", "L", "M"}) store_.fnAddAssignment(Values("ana", "ventas", letter));
  const auto ids = Ids(fnOwnRows(store_, "ana"));
  ASSERT_EQ(ids.size(), 4u);
  // J stays in force; K is switched off, L marked deleted, M switched off by a value other than 0.
  const std::vector<std::pair<const char*, const char*>> states = {{"1", "0"}, {"0", "0"}, {"1", "1"}, {"2", "0"}};
  const char* letters[] = {"J", "K", "L", "M"};
  // The ids ascend in the order of adding, so ids[i] is the row with letters[i] and gets
  // states[i].
  for (std::size_t i = 0; i < ids.size(); ++i) {
    AssignmentValues values = Values("ana", "ventas", letters[i]);
    values.ndenabled = states[i].first;
    values.nddeleted = states[i].second;
    store_.fnUpdateAssignment(std::to_string(ids[i]), values);
  }

  // A user's own rows come back whatever their state is, so the receiver can also learn of rows
  // that were switched off or deleted.
  const auto all = fnOwnRows(store_, "ana");
  EXPECT_EQ(Ids(all), ids) << "every row, ascending";
  EXPECT_EQ(all[1].ndenabled, 0);
  EXPECT_EQ(all[2].nddeleted, 1);
  // In force means ndenabled exactly 1 and nddeleted 0, so the value 2 on row M counts as off.
  // Both active listings must apply the same rule.
  for (const auto& active : {store_.fnListActive(), fnActiveGroupRows(store_, "ventas")}) {
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].netdriveid, ids[0]);
    EXPECT_EQ(active[0].ndletter, "J");
  }
}

TEST_F(StoreTest, NamesAreComparedExactly) {
  store_.fnActivarAlmacenamiento();
  store_.fnAddAssignment(Values("ana", "ventas"));
  // Case and surrounding blanks count, and a shorter beginning does not match. A looser comparison
  // would hand one user the drives of another.
  for (const char* other : {"Ana", "ANA", " ana", "ana ", "an"}) {
    EXPECT_TRUE(fnOwnRows(store_, other).empty()) << other;
  }
  for (const char* other : {"Ventas", "ventas ", "VENTAS", "venta"}) {
    EXPECT_TRUE(fnActiveGroupRows(store_, other).empty()) << other;
  }
  EXPECT_EQ(fnOwnRows(store_, "ana").size(), 1u);
  EXPECT_EQ(fnActiveGroupRows(store_, "ventas").size(), 1u);
}

// A logon reads its rows in one view of the store: changes made while it reads, here by the reader
// itself between the user's rows and the groups', are seen by the next logon, not half by this one.
TEST_F(StoreTest, ALogonReadsOneViewOfTheStore) {
  store_.fnActivarAlmacenamiento();
  store_.fnAddAssignment(Values("ana", "ana", "K"));
  store_.fnAddAssignment(Values("otro", "soporte", "T"));
  store_.fnAddAssignment(Values("otro", "ventas", "S"));
  // Row T is added before row S and so has the lower id, while the logon below names ventas first.
  // That separates "in the order of the groups given" from "in the order of ids".
  const std::int64_t soporte = fnActiveGroupRows(store_, "soporte").at(0).netdriveid;

  const auto letters_and_sources = [](const std::vector<LogonRow>& rows) {
    std::vector<std::pair<std::string, LogonRowSource>> seen;
    for (const LogonRow& row : rows) seen.emplace_back(row.row.ndletter, row.source);
    return seen;
  };
  std::vector<LogonRow> during;
  bool changed = false;
  // The changes are made from inside the callback at the first row, when the user's own rows are
  // being read and the groups are still to come. This is where a reading without one fixed view
  // would mix old and new rows.
  store_.fnReadLogonRows("ana", {"ventas", "soporte"}, [&](const DriveAssignmentView& row, LogonRowSource source) {
    during.push_back({fnAssignmentOf(row), source});
    if (changed) return;
    // Set before the changes, and tested above them, so they are made once and not again for every
    // further row.
    changed = true;
    store_.fnAddAssignment(Values("ana", "ana", "L"));
    store_.fnAddAssignment(Values("otro", "ventas", "U"));
    AssignmentValues off = Values("otro", "soporte", "T");
    off.ndenabled = "0";
    store_.fnUpdateAssignment(std::to_string(soporte), off);
  });
  using Seen = std::vector<std::pair<std::string, LogonRowSource>>;
  constexpr LogonRowSource kOwn = LogonRowSource::kOwn;
  constexpr LogonRowSource kGroup = LogonRowSource::kGroup;
  // Neither the added L and U nor the switched-off T may show: the reading keeps the state from
  // its start to its end.
  EXPECT_EQ(letters_and_sources(during), (Seen{{"K", kOwn}, {"S", kGroup}, {"T", kGroup}}))
      << "own rows, then the groups in the order given";
  // A new reading sees all three changes: L and U have appeared and T is gone.
  EXPECT_EQ(letters_and_sources(fnLogonRows(store_, "ana", {"ventas", "soporte"})),
            (Seen{{"K", kOwn}, {"L", kOwn}, {"S", kGroup}, {"U", kGroup}}));
}

// A reading cut short by an error must not leave its connection inside the old view, or every
// later logon on it would miss what changed since.
TEST_F(StoreTest, ALogonReadingCutShortLeavesNoOldViewBehind) {
  store_.fnActivarAlmacenamiento();
  store_.fnAddAssignment(Values("ana", "ana", "K"));
  store_.fnAddAssignment(Values("otro", "ventas", "S"));
  for (const LogonRowSource failing : {LogonRowSource::kOwn, LogonRowSource::kGroup}) {
    SCOPED_TRACE(failing == LogonRowSource::kOwn ? "fails at an own row" : "fails at a group row");
    // Throws at the first row of the chosen source, so the reading is broken off once in the own
    // rows and once in the group rows.
    const auto fail = [&](const DriveAssignmentView&, LogonRowSource source) {
      if (source == failing) throw std::runtime_error("the answer cannot be written");
    };
    try {
      store_.fnReadLogonRows("ana", {"ventas"}, fail);
      ADD_FAILURE() << "no error";
    } catch (const EStoreError& error) {
      // The callback's error reaches the caller as EStoreError with its text unchanged.
      EXPECT_STREQ(error.what(), "the answer cannot be written");
    }
    // Counted anew in each round, because each round leaves one more ventas row behind for the
    // next.
    const std::size_t before = fnLogonRows(store_, "ana", {"ventas"}).size();
    store_.fnAddAssignment(Values("otro", "ventas", "U"));
    EXPECT_EQ(fnLogonRows(store_, "ana", {"ventas"}).size(), before + 1) << "the next logon sees the new row";
  }
}

// Logons keep the group rows they have read; whatever changes a group, through the store or from
// another program writing the file, the next logon must see it.
TEST_F(StoreTest, EveryChangeToAGroupIsSeenByTheNextLogon) {
  struct Change {
    const char* what;
    std::function<void(AssignmentStore&, std::int64_t ventas_id)> make;
    std::vector<std::string> letters_after;
  };
  // Writes through a connection outside the store, so the store gets no call that could tell it to
  // drop the rows it keeps. The change has to be noticed from the database itself.
  const auto outside = [this](const std::string& sql) { RawQuery(DatabasePath(), sql); };
  const std::vector<Change> changes = {
      {"a row added", [](AssignmentStore& store, std::int64_t) { store.fnAddAssignment(Values("otro", "ventas", "T")); },
       {"K", "S", "T"}},
      {"a row switched off",
       [](AssignmentStore& store, std::int64_t id) {
         AssignmentValues off = Values("otro", "ventas", "S");
         off.ndenabled = "0";
         store.fnUpdateAssignment(std::to_string(id), off);
       },
       {"K"}},
      {"a row deleted", [](AssignmentStore& store, std::int64_t id) { store.fnDeleteAssignment(std::to_string(id)); },
       {"K"}},
      {"the group deleted", [](AssignmentStore& store, std::int64_t) { store.fnDeleteObject("ventas"); }, {"K"}},
      {"another program changing the row",
       [&](AssignmentStore&, std::int64_t id) {
         outside("UPDATE tlbNetDrive SET ndletter='V' WHERE netdriveid=" + std::to_string(id));
       },
       {"K", "V"}},
      {"another program adding a row",
       [&](AssignmentStore&, std::int64_t) {
         // ndenabled and nddeleted are left out, so the table's defaults of 1 and 0 put the row in
         // force.
         outside("INSERT INTO tlbNetDrive (ndtype, ndusername, ndgroupname, ndletter, ndpath) "
                 "VALUES (1, 'ventas', 'ventas', 'W', '\\\\files\\w')");
       },
       {"K", "S", "W"}},
  };
  store_.fnActivarAlmacenamiento();
  const auto letters = [this] {
    std::vector<std::string> seen;
    for (const LogonRow& row : fnLogonRows(store_, "ana", {"ventas"})) seen.push_back(row.row.ndletter);
    return seen;
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Every change starts from the same two rows. Their ids differ from round to round because ids
    // are not reused, so the id of the ventas row is looked up each time.
    store_.fnClearStore();
    store_.fnAddAssignment(Values("ana", "ana", "K"));
    store_.fnAddAssignment(Values("otro", "ventas", "S"));
    ASSERT_EQ(letters(), (std::vector<std::string>{"K", "S"}));
    // The second reading can be answered from rows kept by the first. Only then does the change
    // below test that kept rows are given up.
    ASSERT_EQ(letters(), (std::vector<std::string>{"K", "S"})) << "read again, unchanged";
    change.make(store_, fnActiveGroupRows(store_, "ventas").at(0).netdriveid);
    EXPECT_EQ(letters(), change.letters_after);
  }
}

// A group with more rows than a connection keeps is read whole at every logon, changes included.
TEST_F(StoreTest, AGroupTooLargeToKeepIsReadWholeEveryTime) {
  store_.fnActivarAlmacenamiento();
  // One row more than may be kept, the smallest group that has to be read from the database each
  // time.
  const std::size_t rows = GroupRowsCache::kMaxRows + 1;
  // The recursive query counts i from 1 up to the wanted number and inserts all rows in a single
  // statement, much faster than adding them through the store one by one.
  RawQuery(DatabasePath(),
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
               ") INSERT INTO tlbNetDrive (ndtype, ndusername, ndgroupname, ndletter, ndpath) "
               "SELECT 1, 'todos', 'todos', 'K', 'p' || i FROM n");
  EXPECT_EQ(fnLogonRows(store_, "ana", {"todos"}).size(), rows);
  EXPECT_EQ(fnLogonRows(store_, "ana", {"todos"}).size(), rows) << "read again";
  store_.fnAddAssignment(Values("otro", "todos", "L"));
  const std::vector<LogonRow> after = fnLogonRows(store_, "ana", {"todos"});
  ASSERT_EQ(after.size(), rows + 1);
  // The added row has the highest id, so it must come last. Finding it there shows that the
  // reading is neither cut off at the limit nor out of date.
  EXPECT_EQ(after.back().row.ndletter, "L");
}

TEST_F(StoreTest, BadIntegerFieldsFailAndChangeNothing) {
  store_.fnActivarAlmacenamiento();
  store_.fnAddAssignment(Values("ana", "ventas"));
  const DriveAssignment original = OnlyRowOf("ana");
  const std::string id = std::to_string(original.netdriveid);
  // Reads the whole table past the store, so that any trace of a refused change would show, also
  // in columns the listings do not give.
  const auto snapshot = [&] { return RawQuery(DatabasePath(), "SELECT * FROM tlbNetDrive ORDER BY netdriveid"); };
  const auto before = snapshot();

  // Only an optional minus followed by ASCII digits is accepted, and the number must fit into 64
  // bits. The list therefore has blanks, a plus sign, a hexadecimal form, a non-ASCII digit and a
  // number too large. The last one contains a NUL byte and needs the explicit length 2, or the
  // string would end after the "1" and be valid.
  const std::vector<std::string> bad = {"", "a", "1.5", " 1", "1 ", "+1", "-", "--1", "1-", "0x10", "١",
                                        "99999999999999999999", std::string("1\0", 2)};
  using Field = std::string AssignmentValues::*;
  for (const std::string& text : bad) {
    SCOPED_TRACE("value \"" + text + "\"");
    // Adding is tried with two number fields only, while the update below is tried with four,
    // ndenabled and nddeleted included.
    for (const Field field : {&AssignmentValues::ndtype, &AssignmentValues::ndcususr}) {
      AssignmentValues values = Values("nuevo", "nuevo");
      // One field is replaced and the others stay valid, so the error can only come from this
      // field.
      values.*field = text;
      EXPECT_THROW(store_.fnAddAssignment(values), EStoreError);
    }
    for (const Field field : {&AssignmentValues::ndtype, &AssignmentValues::ndcususr, &AssignmentValues::ndenabled,
                              &AssignmentValues::nddeleted}) {
      AssignmentValues values = Values("cambiado", "cambiado");
      values.*field = text;
      EXPECT_THROW(store_.fnUpdateAssignment(id, values), EStoreError);
    }
    // Here the values are good and the id is bad, which tests the parsing of the id alone.
    EXPECT_THROW(store_.fnUpdateAssignment(text, Values("cambiado", "cambiado")), EStoreError);
    EXPECT_THROW(store_.fnDeleteAssignment(text), EStoreError);
  }
  EXPECT_EQ(snapshot(), before);

  // Well-formed values are taken as the numbers they spell.
  const std::vector<std::pair<std::string, std::int64_t>> good = {
      {"-3", -3}, {"0", 0}, {"007", 7}, {"-0", 0}, {"9223372036854775807", INT64_MAX}};
  // Leading zeros and a negative zero are read as numbers, so "007" is stored as 7 and "-0" as 0.
  // INT64_MAX is the upper end that must still pass.
  for (const auto& [text, number] : good) {
    AssignmentValues values = Values("numeros", "numeros");
    values.ndtype = text;
    values.ndenabled = text;
    store_.fnUpdateAssignment(id, values);
    const DriveAssignment row = OnlyRowOf("numeros");
    EXPECT_EQ(row.ndtype, number) << text;
    EXPECT_EQ(row.ndenabled, number) << text;
  }
  // The id follows the same rule as the other numbers: with two zeros in front it still names the
  // same row.
  store_.fnDeleteAssignment("00" + id);
  EXPECT_TRUE(fnOwnRows(store_, "numeros").empty());
}

// The statements are made from the field schema; the table comes from the embedded script. Both
// must name the same columns in the same order, each declared as its field's kind needs.
TEST_F(StoreTest, CreatedTableHasTheSchemaFieldsInOrder) {
  store_.fnActivarAlmacenamiento();
  const auto columns = RawQuery(DatabasePath(), "SELECT name, type, \"notnull\" FROM pragma_table_info('tlbNetDrive')");
  ASSERT_EQ(columns.size(), kAssignmentFieldCount);
  for (std::size_t place = 0; place < kAssignmentFieldCount; ++place) {
    const AssignmentColumn& field = kAssignmentSchema[place];
    SCOPED_TRACE(std::string(field.column));
    EXPECT_EQ(columns[place][0], std::string(field.column));
    const std::string type = columns[place][1].value_or("");
    if (field.kind == FieldKind::kText) {
      EXPECT_TRUE(type.starts_with("CHAR(")) << type;
    } else {
      EXPECT_TRUE(type == "INTEGER" || type == "INT") << type;
    }
    // Only fields of kind kInteger are NOT NULL. The other number columns, ndenabled and
    // nddeleted, may be NULL and are read as values that can be absent.
    EXPECT_EQ(columns[place][2], field.kind == FieldKind::kInteger ? "1" : "0");
  }
}

TEST_F(StoreTest, UpdateSetsTenColumnsAndMissingRowsAreNoError) {
  store_.fnActivarAlmacenamiento();
  store_.fnAddAssignment(Values("ana", "ventas"));
  store_.fnAddAssignment(Values("luis", "compras"));
  const DriveAssignment ana = OnlyRowOf("ana");
  const DriveAssignment luis = OnlyRowOf("luis");

  // Every field differs from what the row held before, so a column forgotten in the update
  // statement would show its old value.
  const AssignmentValues changed{.ndtype = "1",
                                 .ndusername = "ana2",
                                 .ndgroupname = "ventas2",
                                 .ndletter = "Y",
                                 .ndpath = "\\\\other\\x",
                                 .ndcususr = "1",
                                 .ndcususer = "svc",
                                 .ndcuspass = "clave",
                                 .ndenabled = "0",
                                 .nddeleted = "1"};
  store_.fnUpdateAssignment(std::to_string(ana.netdriveid), changed);
  const DriveAssignment row = OnlyRowOf("ana2");
  EXPECT_EQ(row.netdriveid, ana.netdriveid);
  EXPECT_EQ(row.ndtype, 1);
  EXPECT_EQ(row.ndgroupname, "ventas2");
  EXPECT_EQ(row.ndletter, "Y");
  EXPECT_EQ(row.ndpath, "\\\\other\\x");
  EXPECT_EQ(row.ndcususr, 1);
  EXPECT_EQ(row.ndcususer, "svc");
  // The row is now switched off and deleted, so the full listing leaves it out; its password has
  // to be read from the table.
  EXPECT_EQ(StoredPassword(row.netdriveid), "clave");
  EXPECT_EQ(row.ndenabled, 0);
  EXPECT_EQ(row.nddeleted, 1);
  EXPECT_TRUE(fnOwnRows(store_, "ana").empty());

  // Well above the highest id given out so far, so no row can have it.
  const std::string missing = std::to_string(luis.netdriveid + 100);
  EXPECT_NO_THROW(store_.fnUpdateAssignment(missing, Values("nadie", "nadie")));
  EXPECT_NO_THROW(store_.fnDeleteAssignment(missing));
  EXPECT_TRUE(fnOwnRows(store_, "nadie").empty());
  // An update without a matching row must not touch another one either.
  EXPECT_EQ(OnlyRowOf("luis").ndpath, luis.ndpath);

  store_.fnDeleteAssignment(std::to_string(luis.netdriveid));
  EXPECT_TRUE(fnOwnRows(store_, "luis").empty());
  EXPECT_EQ(OnlyRowOf("ana2").netdriveid, ana.netdriveid);
}

TEST_F(StoreTest, DeleteObjectRemovesRowsNamingItInEitherColumnOnly) {
  store_.fnActivarAlmacenamiento();
  store_.fnAddAssignment(Values("x", "x", "J"));     // both columns
  store_.fnAddAssignment(Values("x", "otro", "K"));  // user column
  store_.fnAddAssignment(Values("otro", "x", "L"));  // group column
  // Differs from "x" by case and by length, so the deletion must compare names exactly, as the
  // listings do.
  store_.fnAddAssignment(Values("X", "xx", "M"));    // neither, exactly
  store_.fnAddAssignment(Values("otro", "otro", "N"));

  store_.fnDeleteObject("x");
  // Each row got its own letter, so the letters left over tell which rows survived.
  std::set<std::string> letters;
  for (const auto& row : store_.fnListActive()) letters.insert(row.ndletter);
  EXPECT_EQ(letters, (std::set<std::string>{"M", "N"}));
}

TEST_F(StoreTest, ExistingFileIsOpenedAsItIs) {
  // A file written by an older server: plain passwords, NULL columns, no indexes.
  RawQuery(DatabasePath(),
           "CREATE TABLE tlbNetDrive (netdriveid INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE, ndtype INTEGER "
           "NOT NULL DEFAULT 0, ndusername CHAR(64), ndgroupname CHAR(64), ndletter CHAR(1), ndpath CHAR(512), "
           "ndcususr INT NOT NULL DEFAULT 0, ndcususer CHAR(64), ndcuspass CHAR(64), ndenabled INTEGER DEFAULT 1, "
           "nddeleted INTEGER DEFAULT 0)");
  // ndgroupname and ndpath are not named and have no default, so they become NULL. ndenabled and
  // nddeleted are set to NULL explicitly, because leaving them out would give them their defaults.
  RawQuery(DatabasePath(),
           "INSERT INTO tlbNetDrive (netdriveid, ndusername, ndletter, ndcususr, ndcuspass, ndenabled, nddeleted) "
           "VALUES (41, 'viejo', 'P', 1, 'clave antigua', NULL, NULL)");

  store_.fnActivarAlmacenamiento();
  EXPECT_NE(LogText().find(" - Base de datos local abierto: " + DatabasePath() + "\r\n"), std::string::npos);
  const DriveAssignment row = OnlyRowOf("viejo");
  EXPECT_EQ(row.netdriveid, 41);
  EXPECT_EQ(row.ndgroupname, "") << "NULL reads as empty text";
  EXPECT_EQ(row.ndpath, "");
  // The stored text lacks the "enc1:" mark of a sealed value and is therefore returned as it is,
  // without being opened.
  EXPECT_EQ(StoredPassword(row.netdriveid), "clave antigua") << "a plain value from an older file reads back";
  // A NULL here stays distinguishable from 0, unlike NULL text, which reads as empty.
  EXPECT_FALSE(row.ndenabled.has_value());
  EXPECT_FALSE(row.nddeleted.has_value());
  EXPECT_TRUE(RawQuery(DatabasePath(), "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'indice%'")
                  .empty())
      << "no schema change";
}

TEST_F(StoreTest, PasswordIsSealedAtRest) {
  store_.fnActivarAlmacenamiento();
  const std::string secret = "Zx9-secreto-muy-largo";
  for (const char* user : {"ana", "luis"}) {
    AssignmentValues values = Values(user, user);
    values.ndcususr = "1";
    values.ndcuspass = secret;
    // Both users get the same password, which the comparison of their sealed values below depends
    // on.
    store_.fnAddAssignment(values);
  }
  EXPECT_EQ(ListedPassword(store_, "ana"), secret);

  const auto raw = RawQuery(DatabasePath(), "SELECT ndcuspass FROM tlbNetDrive ORDER BY netdriveid");
  ASSERT_EQ(raw.size(), 2u);
  for (const auto& row : raw) {
    EXPECT_EQ(row[0]->find(secret), std::string::npos);
    // rfind with position 0 looks only at the beginning, so this checks that the value starts with
    // the mark.
    EXPECT_EQ(row[0]->rfind("enc1:", 0), 0u) << *row[0];
  }
  // Equal passwords must not give equal stored values, or the table would show which users share
  // one.
  EXPECT_NE(raw[0][0], raw[1][0]) << "a fresh nonce for every value";
  // The raw bytes are searched too, because pages just written can still be in the write-ahead log
  // and not in the main file.
  for (const char* suffix : {"", "-wal"}) {
    EXPECT_EQ(ReadFile(DatabasePath() + suffix).find(secret), std::string::npos) << suffix;
  }

  struct stat key {};
  ASSERT_EQ(::stat((dir_.dir() + "netdrivebd.key").c_str(), &key), 0);
  // Readable and writable by the owner only; anyone who can read both this key and the database
  // could open the passwords.
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  EXPECT_EQ(key.st_size, 32);

  // Another store on the same folder uses the same key.
  TArchivoLog other_log(dir_.dir() + "otro.log");
  // The first store is still open here, so this also shows two stores working on the same files at
  // once.
  AssignmentStore reopened(dir_.dir(), other_log);
  reopened.fnActivarAlmacenamiento();
  EXPECT_EQ(ListedPassword(reopened, "luis"), secret);
}

TEST_F(StoreTest, TamperedPasswordFailsTheReadingOperation) {
  store_.fnActivarAlmacenamiento();
  AssignmentValues values = Values("ana", "ventas");
  values.ndcuspass = "secreto";
  store_.fnAddAssignment(values);
  store_.fnAddAssignment(Values("luis", "compras"));

  const std::string sealed = RawQuery(DatabasePath(), "SELECT ndcuspass FROM tlbNetDrive WHERE ndusername='ana'")[0][0].value();
  std::string tampered = sealed;
  // Changes one character in the middle and picks A or B so that it really differs from the one
  // there. The mark at the front stays, so the value still counts as sealed and must fail when it
  // is opened.
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  RawQuery(DatabasePath(), "UPDATE tlbNetDrive SET ndcuspass='" + tampered + "' WHERE ndusername='ana'");

  // One password that does not open fails the whole listing, although the row of luis is sound:
  // the caller gets an error and not a list with a row quietly left out.
  EXPECT_THROW(store_.fnListActive(), EStoreError);
  EXPECT_EQ(fnOwnRows(store_, "luis").size(), 1u) << "other rows still read";
  EXPECT_EQ(fnOwnRows(store_, "ana").size(), 1u) << "a logon never opens the password";
}

// A key file moved away, or replaced by another, must not cost the sealed passwords: no key is made
// in its place, what needs no password goes on working, and putting the key back opens them all.
TEST_F(StoreTest, AMissingOrForeignKeyKeepsTheSealedPasswords) {
  store_.fnActivarAlmacenamiento();
  AssignmentValues with_password = Values("ana", "ana");
  with_password.ndcususr = "1";
  with_password.ndcuspass = "secreto";
  store_.fnAddAssignment(with_password);
  store_.fnAddAssignment(Values("luis", "luis"));
  const std::string key_file = dir_.dir() + "netdrivebd.key";
  // Kept in memory, because the cases below remove the file or put another in its place, and the
  // end of the test puts these bytes back.
  const std::string original_key = ReadFile(key_file);
  const std::string select_sealed = "SELECT ndcuspass FROM tlbNetDrive WHERE ndusername='ana'";
  // The stored form is remembered so that each case can show that the value was not sealed again
  // or cleared.
  const std::string sealed = RawQuery(DatabasePath(), select_sealed).at(0).at(0).value();

  struct Case {
    std::string name;
    std::string key_bytes;  // empty: no key file at all
    std::string problem;
  };
  const Case cases[] = {
      {"moved away", "", "The key file " + key_file + " is missing"},
      {"another key", std::string(32, 'K'), "The key file " + key_file + " does not open the store's sealed passwords"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    std::filesystem::remove(key_file);
    if (!test_case.key_bytes.empty()) {
      std::ofstream(key_file, std::ios::binary) << test_case.key_bytes;
      // Gives the file mode 0600, the same mode the store's log message asks for when a key is
      // restored.
      std::filesystem::permissions(key_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // A log file for each case, so it holds only the lines of the store opened in that case.
    const std::string log_file = dir_.dir() + test_case.name + ".log";
    TArchivoLog log(log_file);
    AssignmentStore reopened(dir_.dir(), log);
    // A bad key does not stop the opening: the problem is logged and the store goes on without the
    // passwords.
    reopened.fnActivarAlmacenamiento();

    EXPECT_EQ(fnLogMessages(log_file),
              (std::vector<std::string>{
                  "Base de datos local abierto: " + DatabasePath(),
                  test_case.problem + ". The store holds 1 sealed passwords, kept as they are; no new key was made. "
                                      "Restore " + key_file + " from a backup (owner the service's user, mode 0600) "
                                      "and restart the service. Until then getall and the changes that give a "
                                      "password fail; everything else works.",
              }));
    // The file is there only if the case put it there. A new key made now would turn a file moved
    // away into passwords lost for good.
    EXPECT_EQ(std::filesystem::exists(key_file), !test_case.key_bytes.empty());
    if (!test_case.key_bytes.empty()) {
      EXPECT_EQ(ReadFile(key_file), test_case.key_bytes) << "never replaced";
    }

    // The full listing has to open the password of ana and therefore fails as a whole, while the
    // logon reading below does not open it and works.
    EXPECT_THROW(reopened.fnListActive(), EStoreError);
    EXPECT_EQ(fnOwnRows(reopened, "ana").size(), 1u);
    AssignmentValues another_password = with_password;
    another_password.ndusername = "eva";
    EXPECT_THROW(reopened.fnAddAssignment(another_password), EStoreError);
    // The id comes from the fixture's own store, which is open on the same database, and the
    // update goes through the reopened one.
    EXPECT_THROW(reopened.fnUpdateAssignment(std::to_string(OnlyRowOf("luis").netdriveid), another_password),
                 EStoreError);
    // Neither the refused insert nor the refused update may leave a row under the new name, not
    // even one without its password.
    EXPECT_TRUE(fnOwnRows(reopened, "eva").empty()) << "nothing stored";
    // Changes that give no password need no key.
    reopened.fnAddAssignment(Values("eva", "eva"));
    const auto eva = fnOwnRows(reopened, "eva");
    ASSERT_EQ(eva.size(), 1u);
    AssignmentValues moved = Values("eva", "eva", "M");
    reopened.fnUpdateAssignment(std::to_string(eva[0].netdriveid), moved);
    EXPECT_EQ(fnOwnRows(reopened, "eva").at(0).ndletter, "M");
    // Also clears up for the next case, which again expects to find exactly one row of eva after
    // adding it.
    reopened.fnDeleteObject("eva");
    // Adding, updating and deleting other rows under the wrong key has left the sealed text of ana
    // byte for byte the same.
    EXPECT_EQ(RawQuery(DatabasePath(), select_sealed).at(0).at(0).value(), sealed) << "the sealed value is kept";
  }

  std::filesystem::remove(key_file);
  std::ofstream(key_file, std::ios::binary) << original_key;
  std::filesystem::permissions(key_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string log_file = dir_.dir() + "mended.log";
  TArchivoLog log(log_file);
  AssignmentStore mended(dir_.dir(), log);
  mended.fnActivarAlmacenamiento();
  // Only the opening line appears: with the right key back there is no warning.
  EXPECT_EQ(fnLogMessages(log_file), std::vector<std::string>{"Base de datos local abierto: " + DatabasePath()});
  EXPECT_EQ(ListedPassword(mended, "ana"), "secreto");
  with_password.ndusername = "eva";
  // New passwords can be sealed again after the restart, not only the old ones opened.
  mended.fnAddAssignment(with_password);
  EXPECT_EQ(ListedPassword(mended, "eva"), "secreto");
}

TEST_F(StoreTest, AnEmptyPasswordStaysEmptyAndNeedsNoKey) {
  store_.fnActivarAlmacenamiento();
  store_.fnAddAssignment(Values("ana", "ana"));
  // Stored as empty text and not as a sealed empty value, so this row needs no key to be written
  // or read.
  EXPECT_EQ(RawQuery(DatabasePath(), "SELECT ndcuspass FROM tlbNetDrive").at(0).at(0), "");

  // Without a sealed value a lost key costs nothing, so a new one is made as on the first start.
  const std::string key_file = dir_.dir() + "netdrivebd.key";
  std::filesystem::remove(key_file);
  const std::string log_file = dir_.dir() + "reopened.log";
  TArchivoLog log(log_file);
  AssignmentStore reopened(dir_.dir(), log);
  // The opposite of the test above: a key is missing here too, but no sealed value depends on it,
  // so making a new one is allowed and nothing is logged about it.
  reopened.fnActivarAlmacenamiento();
  EXPECT_EQ(fnLogMessages(log_file), std::vector<std::string>{"Base de datos local abierto: " + DatabasePath()});
  EXPECT_TRUE(std::filesystem::exists(key_file));
  AssignmentValues with_password = Values("luis", "luis");
  with_password.ndcuspass = "secreto";
  reopened.fnAddAssignment(with_password);
  // The listing handles an empty password and a sealed one side by side.
  EXPECT_EQ(reopened.fnListActive().size(), 2u);
  EXPECT_EQ(ListedPassword(reopened, "luis"), "secreto");
}

TEST(StoreOpenFailure, IsLoggedAndEveryOperationFails) {
  struct Case {
    std::string name;
    // A plain function pointer is enough, because the preparing lambdas capture nothing and get
    // the folder as an argument.
    void (*prepare)(const TempDir& dir);
    std::string system_dir_suffix;
  };
  // In the first case the store's folder is a regular file, so nothing can be created in it. In
  // the second the database file exists, but 4096 times the letter g is no SQLite header.
  const std::vector<Case> cases = {
      {"system folder is a file", [](const TempDir& dir) { std::ofstream(dir.path() / "archivo") << "x"; }, "archivo/"},
      {"database is garbage",
       [](const TempDir& dir) { std::ofstream(dir.path() / "netdrivebd.db3") << std::string(4096, 'g'); }, ""},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    TempDir dir;
    test_case.prepare(dir);
    // The log stays in the good folder, so the failure can be recorded even when the store's own
    // folder is unusable.
    TArchivoLog log(dir.dir() + "netdrivebd.log");
    AssignmentStore store(dir.dir() + test_case.system_dir_suffix, log);
    EXPECT_THROW(store.fnListActive(), EStoreError) << "not yet open";

    // A failed opening is logged and not thrown, so the caller learns of it from the log or from
    // the first operation that fails.
    EXPECT_NO_THROW(store.fnActivarAlmacenamiento());
    const std::string text = ReadFile(dir.path() / "netdrivebd.log");
    EXPECT_TRUE(std::regex_search(text, std::regex(" - [A-Za-z]+ error raised, con mensaje : [^\r\n]+\r\n$"))) << text;
    EXPECT_EQ(text.find("abierto"), std::string::npos);

    // After the failed opening the operations throw again; none of them returns an empty result
    // that could be mistaken for an empty store.
    EXPECT_THROW(store.fnListActive(), EStoreError);
    EXPECT_THROW(fnLogonRows(store, "ana", {"ventas"}), EStoreError);
    EXPECT_THROW(store.fnAddAssignment(Values("ana", "ventas")), EStoreError);
    EXPECT_THROW(store.fnUpdateAssignment("1", Values("ana", "ventas")), EStoreError);
    EXPECT_THROW(store.fnDeleteAssignment("1"), EStoreError);
    EXPECT_THROW(store.fnDeleteObject("ana"), EStoreError);
    EXPECT_THROW(store.fnClearStore(), EStoreError);
  }
}

TEST_F(StoreTest, FailedCreationLeavesNoFileBehind) {
  // A folder where the write-ahead log must go makes the schema fail after the file was created.
  const std::filesystem::path blocker = DatabasePath() + "-wal";
  std::filesystem::create_directory(blocker);
  // With a file inside, the folder cannot be removed by a simple delete, so it stays in the way of
  // the write-ahead log.
  std::ofstream(blocker / "keep") << "x";

  store_.fnActivarAlmacenamiento();
  EXPECT_TRUE(std::regex_search(LogText(), std::regex(" - [A-Za-z]+ error raised, con mensaje : [^\r\n]+\r\n$")))
      << LogText();
  // A file left behind without its table would be taken for an existing database at the next start
  // and not be given a schema.
  EXPECT_FALSE(std::filesystem::exists(DatabasePath())) << "the next start creates it anew";
  EXPECT_THROW(store_.fnListActive(), EStoreError);

  std::filesystem::remove_all(blocker);
  // A second store stands for the restart of the service; with the obstacle gone it must create
  // everything again and work.
  AssignmentStore next_start(dir_.dir(), log_);
  next_start.fnActivarAlmacenamiento();
  next_start.fnAddAssignment(Values("ana", "ventas"));
  EXPECT_EQ(fnOwnRows(next_start, "ana").size(), 1u);
}

TEST_F(StoreTest, ConcurrentWritersAndReadersLoseNothing) {
  store_.fnActivarAlmacenamiento();
  constexpr int kWriters = 6;
  constexpr int kRowsEach = 40;
  // The threads report through this flag, because an exception leaving a thread's function would
  // end the whole test program.
  std::atomic<bool> failed = false;
  {
    std::vector<std::jthread> threads;
    for (int w = 0; w < kWriters; ++w) {
      threads.emplace_back([&, w] {
        for (int r = 0; r < kRowsEach; ++r) {
          AssignmentValues values = Values("hilo" + std::to_string(w), "todos");
          // The row number goes into the path and into the password, so a reader can tell whether
          // the two belong to the same row.
          values.ndpath = "\\\\srv\\" + std::to_string(r);
          values.ndcuspass = "p" + std::to_string(r);
          try {
            store_.fnAddAssignment(values);
          } catch (const std::exception&) {
            failed = true;
          }
        }
      });
    }
    for (int reader = 0; reader < 2; ++reader) {
      threads.emplace_back([&] {
        for (int i = 0; i < 30; ++i) {
          try {
            for (const auto& row : store_.fnListActive()) {
              // The text before the number, \\srv\, has six characters, so substr(6) gives the row
              // number: path \\srv\17 must come with password p17.
              if (row.ndcuspass != "p" + row.ndpath.substr(6)) failed = true;
            }
            const auto group_ids = Ids(fnActiveGroupRows(store_, "todos"));
            // Group rows must come in ascending order of id even while the writers are adding to
            // the group.
            if (!std::is_sorted(group_ids.begin(), group_ids.end())) failed = true;
          } catch (const std::exception&) {
            failed = true;
          }
        }
      });
    }
  }
  EXPECT_FALSE(failed);

  // Shared by all writers, so an id given to rows of two different threads is caught as well as
  // one given twice to the same thread.
  std::set<std::int64_t> ids;
  for (int w = 0; w < kWriters; ++w) {
    std::set<std::string> paths;
    for (const auto& row : fnOwnRows(store_, "hilo" + std::to_string(w))) {
      EXPECT_TRUE(ids.insert(row.netdriveid).second) << row.netdriveid;
      paths.insert(row.ndpath);
    }
    // Together with the unique ids this shows that each of the 240 rows has arrived.
    for (int r = 0; r < kRowsEach; ++r) EXPECT_TRUE(paths.contains("\\\\srv\\" + std::to_string(r))) << w << "/" << r;
  }
}

// A reader that keeps a snapshot of the database open for `hold` at a time, again and again, on a
// connection of its own, as long reads of other requests do.
class SnapshotHolder {
 public:
  SnapshotHolder(const std::string& path, std::chrono::milliseconds hold) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + path);
    }
    // Lets SQLite wait up to five seconds for a lock instead of failing at once when the writer is
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    // Started only after the connection is open and configured, because the thread uses db_ from
    // its first step.
    thread_ = std::jthread([this, hold](std::stop_token stop) {
      while (!stop.stop_requested()) {
        // The snapshot is taken by the first read inside the transaction and kept until its end.
        sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM tlbNetDrive;", nullptr, nullptr, nullptr);
        std::this_thread::sleep_for(hold);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        // Counted once a snapshot has been released, so the number stands for completed holds.
        ++reads_;
      }
    });
  }
  ~SnapshotHolder() {
    // The order is needed: the thread has to finish before the connection it uses is closed.
    // Joining takes up to one hold, since the stop request is looked at only between snapshots.
    thread_.request_stop();
    thread_.join();
    sqlite3_close(db_);
  }
  int reads() const { return reads_; }

 private:
  sqlite3* db_ = nullptr;
  std::atomic<int> reads_ = 0;
  std::jthread thread_;
};

TEST(StoreWriteAheadLog, StaysBoundedWhileReadsKeepOverlapping) {
  TempDir dir;
  TArchivoLog log(dir.dir() + "netdrivebd.log");
  constexpr std::uintmax_t kLimit = 64 * 1024;
  constexpr int kWrites = 150;
  // The third argument sets the size limit of the write-ahead log, kept small here so that 150
  // writes pass it several times.
  AssignmentStore store(dir.dir(), log, kLimit);
  store.fnActivarAlmacenamiento();
  const std::string wal = dir.dir() + "netdrivebd.db3-wal";

  // Two readers half a hold apart: at every moment at least one snapshot is open, so a checkpoint
  // that does not wait could never start the log anew.
  std::uintmax_t largest = 0;
  std::uintmax_t grown = 0;  // bytes the log grew by over all writes
  int reads = 0;
  {
    SnapshotHolder first(store.DatabasePath(), std::chrono::milliseconds(20));
    // Half of the 20 ms hold, which gives the second reader its offset from the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SnapshotHolder second(store.DatabasePath(), std::chrono::milliseconds(20));
    // file_size throws for a missing file, so this also relies on the log existing once the store
    // has been activated.
    std::uintmax_t before = std::filesystem::file_size(wal);
    for (int i = 0; i < kWrites; ++i) {
      AssignmentValues values = Values("usuario" + std::to_string(i), "todos");
      // The long path makes each row bigger, so the log grows faster with fewer writes.
      values.ndpath = "\\\\srv\\" + std::string(200, 'x') + std::to_string(i);
      store.fnAddAssignment(values);
      const std::uintmax_t size = std::filesystem::file_size(wal);
      largest = std::max(largest, size);
      // Only growth is added up. When the log is cut back the size falls and the step is skipped,
      // so grown can far exceed the largest size ever seen.
      if (size > before) grown += size - before;
      before = size;
    }
    // Read before the block ends, while the readers still exist and only after the last write.
    reads = first.reads() + second.reads();
  }
  EXPECT_GT(reads, 4) << "the readers must really have overlapped the writes";
  // With the limit at 64 KiB the log must have grown by more than 256 KiB in total. Otherwise the
  // bound checked below could hold simply because little was written.
  EXPECT_GT(grown, 4 * kLimit) << "the writes must have been enough to pass the limit several times";
  // One commit may take the log past the limit before the checkpoint after it.
  EXPECT_LE(largest, kLimit + 64 * 1024);
  // Keeping the log short must not cost any row: all 150 are still there.
  EXPECT_EQ(fnActiveGroupRows(store, "todos").size(), static_cast<std::size_t>(kWrites));
}

}  // namespace
}  // namespace tessary
