// Drives the plug-in the way the host does: loaded through QPluginLoader and
// called only by name.
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaMethod>
#include <QNetworkProxy>
#include <QPluginLoader>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

class TestLumoViewPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identity();
    void invokableMethods();
    void asyncServiceFollowsUrls();
    void relayWithApplicationProxy();
    void acceptedUrls_data();
    void acceptedUrls();
    void rejectedUrls_data();
    void rejectedUrls();
    void unknownDriver();
    void driverChangeKeepsConnectionName();
    void parseLogRecordNeedsTwelveBytes();
    void mainWindowFoundOnceItExists();
    void xmlFormatRegisteredAtLoad();
    void editDbSettingsAppliesAChangedUrl();

private:
    QString setUrl(const QString &url);
    QObject *service();
    // Runs editDbSettings while `edit` works on the open dialog, which is
    // then confirmed (or cancelled); returns what editDbSettings returned.
    QString editSettings(const std::function<void(QDialog *)> &edit, bool confirm);
    QPluginLoader loader{QStringLiteral(LUMOVIEW_MODULE_FILE)};
    QObject *plugin = nullptr;
};

QString TestLumoViewPlugin::setUrl(const QString &url)
{
    QString answer;
    const bool called = QMetaObject::invokeMethod(plugin, "setDatabaseUrl", Qt::DirectConnection,
                                                  Q_RETURN_ARG(QString, answer), Q_ARG(QString, url));
    [&] { QVERIFY(called); }();
    return answer;
}

QString TestLumoViewPlugin::editSettings(const std::function<void(QDialog *)> &edit, bool confirm)
{
    QTimer poll;
    QString seenTitle;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("ParametersDlg"))
            return;
        poll.stop();
        edit(dialog);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        buttons->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    poll.start(20);
    QString answer = QStringLiteral("not called");
    QMetaObject::invokeMethod(plugin, "editDbSettings", Qt::DirectConnection, Q_RETURN_ARG(QString, answer));
    return answer;
}

QObject *TestLumoViewPlugin::service()
{
    QObject *async = reinterpret_cast<QObject *>(1);
    const bool called = QMetaObject::invokeMethod(plugin, "database", Qt::DirectConnection,
                                                  Q_RETURN_ARG(QObject *, async));
    [&] { QVERIFY(called); }();
    return async;
}

void TestLumoViewPlugin::initTestCase()
{
    plugin = loader.instance();
    QVERIFY2(plugin, qPrintable(loader.errorString()));
}

void TestLumoViewPlugin::identity()
{
    QCOMPARE(plugin->metaObject()->className(), "LumoViewPlugin");
    QCOMPARE(loader.metaData().value(QStringLiteral("IID")).toString(),
             QStringLiteral("com.lumosoft.road.LumoViewModule"));
    QCOMPARE(plugin->property("moduleVersion").toString(), QStringLiteral("2.3.47"));
    QVERIFY(!plugin->setProperty("moduleVersion", QStringLiteral("1.0")));
    // The same instance every time the host asks.
    QCOMPARE(loader.instance(), plugin);
}

void TestLumoViewPlugin::invokableMethods()
{
    const QMetaObject *meta = plugin->metaObject();
    QStringList signatures;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        QCOMPARE(method.methodType(), QMetaMethod::Method);
        signatures << QString::fromLatin1(method.methodSignature());
    }
    const QStringList expected = {
        "setDatabaseUrl(QString)", "createPhasesWidget(uint)", "createLogWidget(uint,uint)",
        "createDtWidget(uint,QList<int>)", "createDtStatWidget(uint,QList<int>)",
        "createDtFaultsView(uint,int,QDate)", "createDtFaultsView(uint,int)",
        "createDtFaultsView(uint,QDate)", "createDtFaultsView(uint)",
        "createDtHealthHistoryView(uint,int)", "createDtHealthHistoryView(uint)",
        "createSGWidget(uint)", "parseLogRecord(QString,QByteArray)", "editDbSettings()",
        "startDumpQueries(QString)", "stopDumpQueries()", "database()"};
    QCOMPARE(signatures, expected);
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 1);
}

// Before any accepted URL there is no service; the first one creates it and
// every later one goes to the same object, as the host gave it.
void TestLumoViewPlugin::asyncServiceFollowsUrls()
{
    QCOMPARE(service(), nullptr);
    // The views of the service say that there is none yet.
    for (const char *method : {"createDtHealthHistoryView", "createDtFaultsView"}) {
        QWidget *view = nullptr;
        QVERIFY(QMetaObject::invokeMethod(plugin, method, Qt::DirectConnection, Q_RETURN_ARG(QWidget *, view),
                                          Q_ARG(uint, 1)));
        QVERIFY(view);
        QTRY_COMPARE(view->findChild<QLabel *>(QStringLiteral("status"))->text(),
                     QStringLiteral("No database connection is configured"));
        delete view;
    }
    setUrl(QStringLiteral("//u@h/QPSQL"));
    QCOMPARE(service(), nullptr);

    const QString first = QStringLiteral("//lumo:secret@db.local/QPSQL/traffic");
    QCOMPARE(setUrl(first), QStringLiteral("OK"));
    QObject *async = service();
    QVERIFY(async);
    QCOMPARE(async->metaObject()->className(), "AsyncDatabase");
    QCOMPARE(async->parent(), plugin);
    QCOMPARE(async->property("url").toString(), first);
    QCOMPARE(async->property("driverName").toString(), QStringLiteral("QPSQL"));

    const QString second = QStringLiteral("//u:p@other:3307/QMYSQL/road");
    QCOMPARE(setUrl(second), QStringLiteral("OK"));
    QCOMPARE(service(), async);
    QCOMPARE(async->property("url").toString(), second);
    QCOMPARE(async->property("driverName").toString(), QStringLiteral("QMYSQL"));

    // A URL the facade refuses does not reach the service.
    setUrl(QStringLiteral("//u@h/QPSQL/a/b"));
    QCOMPARE(async->property("url").toString(), second);
}

// With an application-wide proxy the facade's connection goes to a new
// loopback relay per URL; the service still gets the URL itself.
void TestLumoViewPlugin::relayWithApplicationProxy()
{
    const auto relays = [this] { return plugin->findChildren<QTcpServer *>(); };
    const int before = relays().size();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 1));
    const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });

    const QString url = QStringLiteral("//u:p@db.example:5433/QPSQL/traffic");
    for (int i = 1; i <= 2; ++i) {
        QCOMPARE(setUrl(url), QStringLiteral("OK"));
        const QList<QTcpServer *> now = relays();
        QCOMPARE(now.size(), before + i);
        QTcpServer *newest = now.last();
        QVERIFY(newest->isListening());
        QCOMPARE(newest->serverAddress(), QHostAddress(QHostAddress::LocalHost));
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("lumoview"), false);
        QCOMPARE(db.hostName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(db.port(), int(newest->serverPort()));
    }
    QCOMPARE(service()->property("url").toString(), url);
    // The parameters dialog shows the server, not the relay: unchanged, it
    // changes nothing.
    QString shownHost;
    int shownPort = 0;
    QCOMPARE(editSettings(
                 [&](QDialog *d) {
                     shownHost = d->findChild<QLineEdit *>(QStringLiteral("host"))->text();
                     shownPort = d->findChild<QSpinBox *>(QStringLiteral("port"))->value();
                 },
                 true),
             QString());
    QCOMPARE(shownHost, QStringLiteral("db.example"));
    QCOMPARE(shownPort, 5433);

    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QCOMPARE(setUrl(url), QStringLiteral("OK"));
    QCOMPARE(relays().size(), before + 2);
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("lumoview"), false);
    QCOMPARE(db.hostName(), QStringLiteral("db.example"));
    QCOMPARE(db.port(), 5433);
}

void TestLumoViewPlugin::acceptedUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("no scheme, no port") << "//lumo:secret@db.local/QPSQL/traffic"
                                        << "QPSQL" << "traffic" << "lumo" << "secret" << "db.local" << 3306;
    QTest::newRow("scheme and port") << "postgres://lumo:secret@127.0.0.1:5432/QPSQL/traffic"
                                     << "QPSQL" << "traffic" << "lumo" << "secret" << "127.0.0.1" << 5432;
    QTest::newRow("empty segments skipped") << "//u@h//QPSQL///traffic/"
                                            << "QPSQL" << "traffic" << "u" << "" << "h" << 3306;
    QTest::newRow("decoded user and password") << "//us%40er:p%3Aw%2Fd@h:1/QMYSQL/road%20db"
                                               << "QMYSQL" << "road db" << "us@er" << "p:w/d" << "h" << 1;
}

void TestLumoViewPlugin::acceptedUrls()
{
    QFETCH(QString, url);
    QCOMPARE(setUrl(url), QStringLiteral("OK"));
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("lumoview"), false);
    QVERIFY(db.isValid());
    QVERIFY(!db.isOpen());
    QTEST(db.driverName(), "driver");
    QTEST(db.databaseName(), "database");
    QTEST(db.userName(), "user");
    QTEST(db.password(), "password");
    QTEST(db.hostName(), "host");
    QTEST(db.port(), "port");
}

void TestLumoViewPlugin::rejectedUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path");
    QTest::newRow("three segments") << "//u@h/QPSQL/traffic/extra" << "/QPSQL/traffic/extra";
    QTest::newRow("one segment") << "//u@h/QPSQL" << "/QPSQL";
    QTest::newRow("no path") << "//u@h" << "";
}

void TestLumoViewPlugin::rejectedUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, path);
    QCOMPARE(setUrl(QStringLiteral("//keep@host:7/QPSQL/kept")), QStringLiteral("OK"));
    QCOMPARE(setUrl(url), path + QStringLiteral(" - Invalid url format"));
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("lumoview"), false);
    QCOMPARE(db.databaseName(), QStringLiteral("kept"));
    QCOMPARE(db.port(), 7);
}

void TestLumoViewPlugin::unknownDriver()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QSqlDatabase: .*")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QSqlDatabase: available drivers.*")));
    QCOMPARE(setUrl(QStringLiteral("//u@h/NOSUCHDRIVER/traffic")),
             QStringLiteral("Error while working with database driver"));
    QVERIFY(!QSqlDatabase::database(QStringLiteral("lumoview"), false).isValid());
    // A later good URL still works.
    QCOMPARE(setUrl(QStringLiteral("//u@h/QPSQL/traffic")), QStringLiteral("OK"));
}

void TestLumoViewPlugin::driverChangeKeepsConnectionName()
{
    QCOMPARE(setUrl(QStringLiteral("//u@h/QPSQL/one")), QStringLiteral("OK"));
    QCOMPARE(setUrl(QStringLiteral("//u@h/QPSQL/two")), QStringLiteral("OK"));
    QCOMPARE(QSqlDatabase::database(QStringLiteral("lumoview"), false).databaseName(), QStringLiteral("two"));
    QCOMPARE(setUrl(QStringLiteral("//u@h/QMYSQL/three")), QStringLiteral("OK"));
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("lumoview"), false);
    QCOMPARE(db.driverName(), QStringLiteral("QMYSQL"));
    QCOMPARE(db.databaseName(), QStringLiteral("three"));
    QCOMPARE(QSqlDatabase::connectionNames().count(QStringLiteral("lumoview")), 1);
}

void TestLumoViewPlugin::parseLogRecordNeedsTwelveBytes()
{
    QString text;
    QVERIFY(QMetaObject::invokeMethod(plugin, "parseLogRecord", Qt::DirectConnection,
                                      Q_RETURN_ARG(QString, text), Q_ARG(QString, QStringLiteral("value $i")),
                                      Q_ARG(QByteArray, QByteArray(11, '\x07'))));
    QVERIFY(text.isEmpty());
    QVERIFY(QMetaObject::invokeMethod(plugin, "parseLogRecord", Qt::DirectConnection,
                                      Q_RETURN_ARG(QString, text), Q_ARG(QString, QStringLiteral("value $i")),
                                      Q_ARG(QByteArray, QByteArray(12, '\x07'))));
    QCOMPARE(text, QStringLiteral("value 7"));
}

void TestLumoViewPlugin::mainWindowFoundOnceItExists()
{
    // No main window yet: the bare view, owned by the caller.
    QWidget *widget = nullptr;
    QVERIFY(QMetaObject::invokeMethod(plugin, "createLogWidget", Qt::DirectConnection,
                                      Q_RETURN_ARG(QWidget *, widget), Q_ARG(uint, 1), Q_ARG(uint, 0x3FFFF)));
    QVERIFY(widget);
    QCOMPARE(widget->metaObject()->className(), "LogView");
    QVERIFY(!widget->parentWidget());
    delete widget;

    // Once the host has its window, views come in floating docks of it,
    // sized as each view needs; the docks of the service's views take the
    // view's title. The signal-group view has a dock of its own per object.
    QMainWindow window;
    const QDate today = QDate::currentDate();
    const QDate day(2024, 3, 6);
    const QList<int> detectors{3, 1};
    const auto create = [this](const char *method, QGenericArgument a, QGenericArgument b = QGenericArgument(),
                               QGenericArgument c = QGenericArgument()) {
        QWidget *created = nullptr;
        [&] { QVERIFY(QMetaObject::invokeMethod(plugin, method, Qt::DirectConnection,
                                                Q_RETURN_ARG(QWidget *, created), a, b, c)); }();
        return created;
    };
    struct Placed
    {
        QWidget *widget;
        const char *view;
        QSize size;
        bool titled;
        int detector; // the fault chart's and health history's initial detector
        QDate date;   // the fault chart's date
    };
    const QVector<Placed> placed{
        {create("createLogWidget", Q_ARG(uint, 1), Q_ARG(uint, 0)), "LogView", {470, 400}, false, 0, {}},
        {create("createPhasesWidget", Q_ARG(uint, 1)), "PhasesView", {}, false, 0, {}},
        {create("createDtWidget", Q_ARG(uint, 1), Q_ARG(QList<int>, detectors)), "DtView", {480, 400}, false, 0, {}},
        {create("createDtStatWidget", Q_ARG(uint, 1), Q_ARG(QList<int>, detectors)), "DtStatView", {460, 400},
         false, 0, {}},
        {create("createDtFaultsView", Q_ARG(uint, 1), Q_ARG(int, 2), Q_ARG(QDate, day)), "FaultsDtView",
         {768, 400}, true, 2, day},
        {create("createDtFaultsView", Q_ARG(uint, 1), Q_ARG(int, 2)), "FaultsDtView", {768, 400}, true, 2, today},
        {create("createDtFaultsView", Q_ARG(uint, 1), Q_ARG(QDate, day)), "FaultsDtView", {768, 400}, true, -1, day},
        {create("createDtFaultsView", Q_ARG(uint, 1)), "FaultsDtView", {768, 400}, true, -1, today},
        {create("createDtHealthHistoryView", Q_ARG(uint, 1), Q_ARG(int, 2)), "HealthHistoryView", {768, 400},
         true, 2, {}},
        {create("createDtHealthHistoryView", Q_ARG(uint, 1)), "HealthHistoryView", {768, 400}, true, -1, {}},
    };
    for (const Placed &p : placed) {
        auto *dock = qobject_cast<QDockWidget *>(p.widget);
        QVERIFY2(dock, p.view);
        QCOMPARE(dock->metaObject()->className(), "QDockWidget");
        QCOMPARE(dock->parentWidget(), &window);
        QVERIFY(dock->isFloating());
        QVERIFY(dock->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dock->widget()->metaObject()->className(), p.view);
        QCOMPARE(dock->widget()->parentWidget(), dock);
        // As large as asked where the view's controls fit.
        if (p.size.isValid())
            QCOMPARE(dock->size(), p.size.expandedTo(dock->minimumSize()));
        if (p.titled)
            QCOMPARE(dock->windowTitle(), dock->widget()->windowTitle());
        if (p.detector)
            QCOMPARE(dock->widget()->property("initial_detector"), QVariant(p.detector));
        if (p.date.isValid())
            QCOMPARE(dock->widget()->findChild<QDateEdit *>(QStringLiteral("date"))->date(), p.date);
    }
    for (const Placed &p : placed)
        delete p.widget;

    QWidget *sg = create("createSGWidget", Q_ARG(uint, 7));
    QCOMPARE(sg->metaObject()->className(), "PersistentDockWidget");
    QCOMPARE(sg->objectName(), QStringLiteral("sgview7"));
    QCOMPARE(sg->parentWidget(), &window);
    QVERIFY(sg->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(qobject_cast<QDockWidget *>(sg)->widget()->metaObject()->className(), "SGView");
    delete sg;
}

void TestLumoViewPlugin::xmlFormatRegisteredAtLoad()
{
    // The module registers the first custom format of this process.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("host.xml"));
    {
        QSettings settings(path, QSettings::CustomFormat1);
        settings.setValue(QStringLiteral("window/title"), QStringLiteral("Журнал"));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    QVERIFY2(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>"), xml.constData());
    QVERIFY(xml.contains(QStringLiteral("<title>Журнал</title>").toUtf8()));
}

void TestLumoViewPlugin::editDbSettingsAppliesAChangedUrl()
{
    QCOMPARE(setUrl(QStringLiteral("//u:p@127.0.0.1/QPSQL/traffic")), QStringLiteral("OK"));
    const auto field = [](QDialog *d, const char *name) { return d->findChild<QLineEdit *>(name); };

    // Cancelled: nothing returned, nothing applied.
    QCOMPARE(editSettings([&](QDialog *d) { field(d, "host")->setText(QStringLiteral("elsewhere")); }, false),
             QString());
    QCOMPARE(QSqlDatabase::database(QStringLiteral("lumoview"), false).hostName(), QStringLiteral("127.0.0.1"));

    // The default port is left out of the URL the dialog gets; the dialog
    // writes it, so even an unchanged dialog gives a new URL.
    int shownPort = 0;
    QCOMPARE(editSettings([&](QDialog *d) { shownPort = d->findChild<QSpinBox *>("port")->value(); }, true),
             QStringLiteral("//u:p@127.0.0.1:3306/QPSQL/traffic"));
    QCOMPARE(shownPort, 3306);

    // Awkward user names and passwords reach the connection as typed.
    const QString user = QStringLiteral("оп@центр:1/%");
    const QString password = QStringLiteral("p@ss:/%wörd");
    const QString url = editSettings(
        [&](QDialog *d) {
            field(d, "user")->setText(user);
            field(d, "password")->setText(password);
            field(d, "name")->setText(QStringLiteral("roads"));
        },
        true);
    QVERIFY(!url.isEmpty());
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("lumoview"), false);
    QCOMPARE(db.userName(), user);
    QCOMPARE(db.password(), password);
    QCOMPARE(db.databaseName(), QStringLiteral("roads"));
    QCOMPARE(db.port(), 3306);

    // Reopened, the dialog shows them again. Port 3306 is left out of the
    // URL it gets but written by the dialog, so the same URL comes back.
    QString shownUser, shownPassword;
    QCOMPARE(editSettings(
                 [&](QDialog *d) {
                     shownUser = field(d, "user")->text();
                     shownPassword = field(d, "password")->text();
                 },
                 true),
             url);
    QCOMPARE(shownUser, user);
    QCOMPARE(shownPassword, password);

    // On another port an unchanged dialog changes nothing.
    QCOMPARE(setUrl(QStringLiteral("//u:p@127.0.0.1:5432/QPSQL/traffic")), QStringLiteral("OK"));
    QCOMPARE(editSettings([](QDialog *) {}, true), QString());
}

QTEST_MAIN(TestLumoViewPlugin)
#include "tst_lumoviewplugin.moc"
