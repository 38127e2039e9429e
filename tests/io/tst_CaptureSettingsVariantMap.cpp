#include <QtTest>

class tst_CaptureSettingsVariantMap : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_CaptureSettingsVariantMap)
#include "tst_CaptureSettingsVariantMap.moc"
