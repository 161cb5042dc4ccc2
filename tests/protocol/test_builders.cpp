#include <QTest>

class TestBuilders : public QObject {
    Q_OBJECT
};

QTEST_APPLESS_MAIN(TestBuilders)
#include "test_builders.moc"
