// The yardstick for start-up and idle figures: the least a Qt 6 program does to show a frameless
// window of the console's size and wait for the user.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.setWindowTitle("Sound Player");
  window.resize(579, 402);  // the console's window with its border, all panels shown
  window.show();
  return app.exec();
}
