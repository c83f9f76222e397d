// SPDX-License-Identifier: MIT
#include "ui/application_identity.h"

#include <QApplication>
#include <QIcon>

void SetApplicationIdentity() {
  // The icon lives in this library's resources, which a static library must
  // register itself.
  Q_INIT_RESOURCE(icon);
  QApplication::setApplicationName(QStringLiteral("quelta-letter"));
  QApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
  QApplication::setOrganizationDomain(QStringLiteral("queltaletter.jp"));
  QApplication::setDesktopFileName(QStringLiteral(APP_ID));
  // The installed theme icon when there is one, else the copy built in.
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral(APP_ID), QIcon(QStringLiteral(":/icons/app.svg"))));
}
