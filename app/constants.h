#pragma once
// Names and data-file locations of the program. The data files are optional: every use tests
// whether the file exists.

#include <QString>

inline const QString APP_NAME = QStringLiteral("Zelkora PDF Manager 2.0");
inline const QString ORGANIZATION_NAME = QStringLiteral("Zelkora srl");
// The PKCS#11 module "Firma digitale con smart card" loads (OpenSC's by default, when installed).
inline const QString PKCS11_MODULE_SETTING = QStringLiteral("firma_digitale/modulo_pkcs11");
inline const QString APP_USER_MODEL_ID = QStringLiteral("Zelkora.PDFManager.2.0");

// The folder that holds the program, absolute, links resolved. Needs the application object.
QString BASE_DIR();
QString ICON_PATH();
QString PNG_ICON_PATH();
QString RELEASE_NOTES_PATH();
QString LICENSE_PATH();
