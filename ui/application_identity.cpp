// SPDX-License-Identifier: MIT
#include "ui/application_identity.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>

void SetApplicationIdentity() {
  // The icon lives in this library's resources, which a static library must
  // register itself.
  Q_INIT_RESOURCE(icon);
  QApplication::setApplicationName(QStringLiteral("quelta-letter"));
  QApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
  QApplication::setOrganizationDomain(QStringLiteral("queltaletter.jp"));
  QApplication::setDesktopFileName(QStringLiteral(APP_ID));
  // The program keeps no state between runs. Qt 6.4's file dialog saves its
  // folders, sidebar, columns and view through QSettings (~/.config/
  // QtProject.conf) each time one is destroyed, and nothing turns that off;
  // so the user's settings are sought in a folder that cannot exist
  // (/dev/null is a file): the save fails before any file or folder is made,
  // and no earlier run's state is read.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
  }
  // The installed theme icon when there is one, else the copy built in.
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral(APP_ID), QIcon(QStringLiteral(":/icons/app.svg"))));
}
