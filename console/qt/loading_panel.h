#pragma once
// The dark "Loading..." panel that lies over the centre of the main window while a command waits
// for the server or the directory, with a button that cancels the running request.

#include <QFrame>

namespace tessary {

class TLoadingPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TLoadingPanel(QWidget* parent);

  // Shows the panel centred on its parent, above every sibling.
  void fnShow();

 signals:
  void cancelRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Centre();
};

}  // namespace tessary
