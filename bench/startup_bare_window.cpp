// The start-up benchmark's yardstick: the least a Qt tray application does before its window is
// on screen — an application object, a tray icon and one ordinary window of the dashboard's size.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::darkBlue);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1360, 860);
    window.show();
    return QApplication::exec();
}
