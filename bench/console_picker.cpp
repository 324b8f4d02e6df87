// The user picker over a domain of 30,000 users, offscreen: how long the directory file takes to
// list them, how long the picker takes from the directory's answer to the list shown and painted,
// and how long one keystroke of type-ahead takes. Prints one line per figure.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/core/directory_picker.h"
#include "console/qt/add_user_form.h"
#include "tests/temp_dir.h"

using namespace tessary;

namespace {

constexpr int kUsers = 30000;

double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  TempDir dir;
  {
    std::FILE* file = std::fopen((dir.dir() + "users.txt").c_str(), "wb");
    std::fputs("group Domain Users\n", file);
    for (int i = 0; i < kUsers; ++i) std::fprintf(file, "user user%05d.%s: Domain Users\n", i, i % 2 ? "smith" : "garcia");
    std::fclose(file);
    file = std::fopen((dir.dir() + "directory.conf").c_str(), "wb");
    std::fputs("[directory]\nbackend=file\ndomain=BENCH\nfile=users.txt\n", file);
    std::fclose(file);
  }
  ::setenv("TESSARY_DIRECTORY_CONF", (dir.dir() + "directory.conf").c_str(), 1);

  const auto listed_at = std::chrono::steady_clock::now();
  const DirectoryListing listing = fnListMachineDirectory(DirectoryClass::User);
  std::printf("directory file: %zu users listed in %.1f ms\n", listing.names.size(),
              Milliseconds(std::chrono::steady_clock::now() - listed_at));

  // From the directory's answer (the lister returning) to the list shown and painted.
  std::atomic<long long> answered{0};
  TfrmAddUser picker(nullptr, DirectoryClass::User, [&](DirectoryClass) {
    DirectoryListing copy = listing;
    answered = std::chrono::steady_clock::now().time_since_epoch().count();
    return copy;
  });
  QSignalSpy listed(&picker, &TfrmAddUser::listed);
  picker.show();
  if (!QTest::qWaitFor([&] { return listed.count() == 1; }, 10000)) return 1;
  auto* view = picker.findChild<QTreeView*>("lvUsuarios");
  view->viewport()->repaint();
  const auto shown = std::chrono::steady_clock::now().time_since_epoch().count();
  std::printf("picker: %d rows shown and painted %.1f ms after the directory's answer\n", view->model()->rowCount(),
              Milliseconds(std::chrono::steady_clock::duration(shown - answered.load())));

  // Type-ahead: each keystroke filters and repaints; no request.
  auto* name = picker.findChild<QLineEdit*>("txtUserGroupName");
  std::vector<double> keys;
  for (int round = 0; round < 5; ++round) {
    name->clear();
    QTest::keyClick(name, Qt::Key_Backspace);  // back to the whole list
    for (const char c : std::string("user1234")) {
      QElapsedTimer timer;
      timer.start();
      QTest::keyClick(name, c);
      view->viewport()->repaint();
      keys.push_back(timer.nsecsElapsed() / 1e6);
    }
  }
  std::sort(keys.begin(), keys.end());
  std::printf("type-ahead over %d names: median %.2f ms, worst %.2f ms per keystroke (%zu keystrokes)\n", kUsers,
              keys[keys.size() / 2], keys.back(), keys.size());
  return 0;
}
