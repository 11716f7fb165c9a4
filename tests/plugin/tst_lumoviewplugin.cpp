// Drives the plug-in the way the host does: loaded through QPluginLoader and
// called only by name.
#include <QtNetwork>
#include <QtSql>
#include <QtTest>
#include <QtWidgets>

class TestLumoViewPlugin : public QObject
{
    Q_OBJECT

    QPluginLoader loader{QStringLiteral(LUMOVIEW_MODULE_FILE)};
    QObject *plugin = nullptr;

    static QSqlDatabase connection() { return QSqlDatabase::database(QStringLiteral("lumoview"), false); }

    // Calls `method` by name, as the host does.
    template <typename R>
    R call(const char *method, QGenericArgument a = {}, QGenericArgument b = {}, QGenericArgument c = {})
    {
        R result{};
        QMetaObject::invokeMethod(plugin, method, QReturnArgument<R>(QMetaType::typeName(qMetaTypeId<R>()), result), a,
                                  b, c);
        return result;
    }
    QString setUrl(const QString &url) { return call<QString>("setDatabaseUrl", Q_ARG(QString, url)); }
    QObject *service() { return call<QObject *>("database"); }

    // editDbSettings with the dialog's fields (host, port, user, password,
    // database, driver) noted in `shown`, then edited, confirmed or cancelled.
    QString editSettings(const QMap<QString, QString> &edits, QStringList *shown = nullptr, bool confirm = true)
    {
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            const auto field = [dialog](const char *name) { return dialog->findChild<QLineEdit *>(name); };
            const QString port = QString::number(dialog->findChild<QSpinBox *>("port")->value());
            QCOMPARE(field("password")->echoMode(), QLineEdit::Password);
            if (shown)
                *shown = QStringList{field("host")->text(), port, field("user")->text(), field("password")->text(),
                                     field("name")->text(), dialog->findChild<QComboBox *>("driver")->currentText()};
            for (auto it = edits.cbegin(); it != edits.cend(); ++it)
                field(qPrintable(it.key()))->setText(it.value());
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            buttons->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        poll.start(20);
        return call<QString>("editDbSettings");
    }

private slots:
    void initTestCase()
    {
        plugin = loader.instance();
        QVERIFY2(plugin, qPrintable(loader.errorString()));
    }

    // The same instance every time the host asks. Without a database: the
    // decoding, the settings format registered as the first custom one of
    // the process.
    void identity()
    {
        QCOMPARE(plugin->metaObject()->className(), "LumoViewPlugin");
        QCOMPARE(loader.instance(), plugin);
        const QString templ = QStringLiteral("value $i");
        QCOMPARE(call<QString>("parseLogRecord", Q_ARG(QString, templ), Q_ARG(QByteArray, QByteArray(11, 7))),
                 QString());
        QCOMPARE(call<QString>("parseLogRecord", Q_ARG(QString, templ), Q_ARG(QByteArray, QByteArray(12, 7))),
                 QStringLiteral("value 7"));
        QTemporaryDir dir;
        QSettings(dir.filePath("host.xml"), QSettings::CustomFormat1).setValue("window/title", "Журнал");
        QFile file(dir.filePath("host.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("<Settings>\n    <window>\n        <title>Журнал</title>"));
    }

    // Before any accepted URL there is no service, and its views say so;
    // the first URL creates it, every later one goes to the same object as
    // the host gave it.
    void asyncServiceFollowsUrls()
    {
        QCOMPARE(service(), nullptr);
        for (const char *method : {"createDtHealthHistoryView", "createDtFaultsView"}) {
            std::unique_ptr<QWidget> view(call<QWidget *>(method, Q_ARG(uint, 1)));
            QTRY_COMPARE(view->findChild<QLabel *>(QStringLiteral("status"))->text(),
                         QStringLiteral("No database connection is configured"));
        }
        QCOMPARE(setUrl(QStringLiteral("//lumo:secret@db.local/QPSQL/traffic")), QStringLiteral("OK"));
        QObject *async = service();
        QCOMPARE(async->parent(), plugin);
        const QString second = QStringLiteral("//u:p@other:3307/QMYSQL/road");
        QCOMPARE(setUrl(second), QStringLiteral("OK"));
        QCOMPARE(service(), async);
        QCOMPARE(async->property("url").toString(), second);
    }

    // Each row starts from an accepted URL on port 7; a refused one leaves
    // it as it was. One connection named "lumoview" whatever the driver.
    void setDatabaseUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("answer");
        // driver, database, user, password, host, port, connect options
        QTest::addColumn<QStringList>("applied");
        const QStringList kept{"QPSQL", "kept", "keep", "", "host", "7", ""};
        QTest::newRow("no scheme, no port") << "//lumo:secret@db.local/QPSQL/traffic" << "OK"
                                            << QStringList{"QPSQL", "traffic", "lumo", "secret", "db.local", "3306", ""};
        QTest::newRow("scheme and port") << "postgres://lumo:secret@127.0.0.1:5432/QPSQL/traffic" << "OK"
                                         << QStringList{"QPSQL", "traffic", "lumo", "secret", "127.0.0.1", "5432", ""};
        QTest::newRow("empty segments") << "//u@h//QPSQL///traffic/" << "OK"
                                        << QStringList{"QPSQL", "traffic", "u", "", "h", "3306", ""};
        QTest::newRow("decoded, other driver") << "//us%40er:p%3Aw%2Fd@h:1/QMYSQL/road%20db" << "OK"
                                               << QStringList{"QMYSQL", "road db", "us@er", "p:w/d", "h", "1", ""};
        // The query items are the driver's TLS options, from a list per driver.
        QTest::newRow("TLS, PostgreSQL") << "//u@h:1/QPSQL/t?sslmode=verify-full&sslrootcert=/etc/it's%20a%5Cca.pem"
                                         << "OK" << QStringList{"QPSQL", "t", "u", "", "h", "1",
                                                                "sslmode='verify-full';sslrootcert='/etc/it\\'s a\\\\ca.pem'"};
        QTest::newRow("TLS, MySQL") << "//u@h:1/QMYSQL/t?SSL_CA=/etc/ca.pem" << "OK"
                                    << QStringList{"QMYSQL", "t", "u", "", "h", "1", "SSL_CA=/etc/ca.pem"};
        QTest::newRow("another driver's option")
            << "//u@h:1/QMYSQL/t?sslmode=require"
            << "The database URL has the option sslmode, which the driver QMYSQL does not take (it takes SSL_CA, "
               "SSL_CAPATH, SSL_CERT, SSL_KEY, SSL_CIPHER)" << kept;
        QTest::newRow("a semicolon in a value")
            << "//u@h:1/QPSQL/t?sslrootcert=/a;b" << "The value of the option sslrootcert in the database URL cannot "
                                                     "be passed to the driver (empty, or with a semicolon or surplus blanks)"
            << kept;
        // Said without any part of the URL: credentials cut short end up in its path.
        const QString invalid = QStringLiteral("Invalid url format: the path must name the database driver and the "
                                               "database");
        const QString unencoded = QStringLiteral("Invalid url format: a \"/\", \"?\" or \"#\" in the user name or "
                                                 "password must be written as %2F, %3F or %23");
        QTest::newRow("three segments") << "//u@h/QPSQL/traffic/extra" << invalid << kept;
        QTest::newRow("one segment") << "//u@h/QPSQL" << invalid << kept;
        QTest::newRow("no path") << "//u@h" << invalid << kept;
        QTest::newRow("\"/\" in the password") << "//lumo:se/cret@db.local/QPSQL/traffic" << unencoded << kept;
        QTest::newRow("\"?\" in the user name") << "//lu?mo:secret@db.local:5432/QPSQL/traffic" << unencoded << kept;
        QTest::newRow("unknown driver") << "//u@h/NOSUCHDRIVER/traffic" << "Error while working with database driver"
                                        << QStringList();
    }
    void setDatabaseUrl()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, applied);
        QCOMPARE(setUrl(QStringLiteral("//keep@host:7/QPSQL/kept")), QStringLiteral("OK"));
        if (applied.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QSqlDatabase: .*")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QSqlDatabase: available drivers.*")));
        }
        QTEST(setUrl(url), "answer");
        const QSqlDatabase db = connection();
        QCOMPARE(QSqlDatabase::connectionNames().count(QStringLiteral("lumoview")), 1);
        QCOMPARE(db.isValid(), !applied.isEmpty());
        QVERIFY(!db.isOpen());
        if (!applied.isEmpty())
            QCOMPARE((QStringList{db.driverName(), db.databaseName(), db.userName(), db.password(), db.hostName(),
                                  QString::number(db.port()), db.connectOptions()}),
                     applied);
    }

    // With an application-wide proxy the facade's connection goes to a
    // loopback relay: kept while the server stays the same, replaced (the old
    // port closed) by one for another server, gone without a proxy. The
    // service gets the URL itself, and the parameters dialog shows the
    // server: unchanged, it changes nothing.
    void relayWithApplicationProxy()
    {
        const auto relays = [this] {
            const QObjectList children = plugin->children();
            return int(std::count_if(children.cbegin(), children.cend(), [](QObject *o) { return o->inherits("ProxySocket"); }));
        };
        const auto closed = [](int port) {
            QTcpSocket probe;
            probe.setProxy(QNetworkProxy::NoProxy);
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            return !probe.waitForConnected(5000) && probe.error() == QAbstractSocket::ConnectionRefusedError;
        };
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 1));
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        const QString url = QStringLiteral("//u:p@db.example:5433/QPSQL/traffic");
        QCOMPARE(setUrl(url), QStringLiteral("OK"));
        const int first = connection().port();
        // PostgreSQL connects to the relay's address and checks the server's
        // certificate against the server's name.
        QCOMPARE(connection().hostName(), QStringLiteral("db.example"));
        QCOMPARE(connection().connectOptions(), QStringLiteral("hostaddr=127.0.0.1"));
        QVERIFY(first != 0 && first != 5433);
        QCOMPARE(setUrl(url), QStringLiteral("OK"));
        QCOMPARE(connection().port(), first);
        QCOMPARE(service()->property("url").toString(), url);
        QStringList shown;
        QCOMPARE(editSettings({}, &shown), QString());
        QCOMPARE(shown, (QStringList{"db.example", "5433", "u", "p", "traffic", "QPSQL"}));
        QCOMPARE(setUrl(QStringLiteral("//u:p@db.example:5434/QPSQL/traffic")), QStringLiteral("OK"));
        const int second = connection().port();
        QVERIFY(second != 0 && second != first);
        QCOMPARE(relays(), 1);
        QVERIFY(closed(first));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QCOMPARE(setUrl(url), QStringLiteral("OK"));
        QCOMPARE(relays(), 0);
        QVERIFY(closed(second));
        QCOMPARE(connection().port(), 5433);
        QCOMPARE(connection().connectOptions(), QString());
    }

    // Cancelled, nothing applied; the default port is left out of the URL
    // the dialog gets but written by it, so an unchanged dialog gives a new
    // URL, unless on another port. Awkward names reach the connection as
    // typed, and the dialog shows them again. The encryption options have no
    // field and are kept as given.
    void editDbSettings()
    {
        QCOMPARE(setUrl(QStringLiteral("//u:p@127.0.0.1/QPSQL/traffic")), QStringLiteral("OK"));
        QCOMPARE(editSettings({{"host", "elsewhere"}}, nullptr, false), QString());
        QCOMPARE(connection().hostName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(editSettings({}), QStringLiteral("//u:p@127.0.0.1:3306/QPSQL/traffic"));
        const QStringList awkward{"оп@центр:1/%", "p@ss:/%#?&=+wörd", "дороги db"};
        const QString url = editSettings({{"user", awkward[0]}, {"password", awkward[1]}, {"name", awkward[2]}});
        QVERIFY(!url.isEmpty());
        const QSqlDatabase db = connection();
        QCOMPARE((QStringList{db.userName(), db.password(), db.databaseName(), QString::number(db.port())}),
                 awkward + QStringList{"3306"});
        QStringList shown;
        QCOMPARE(editSettings({}, &shown), url);
        QCOMPARE(shown.mid(2, 3), awkward);
        QCOMPARE(setUrl(QStringLiteral("//u:p@127.0.0.1:5432/QPSQL/traffic?sslmode=verify-full&sslrootcert=/etc/a%20b/ca.pem")),
                 QStringLiteral("OK"));
        QCOMPARE(editSettings({}), QString());
        QVERIFY(!editSettings({{"host", "elsewhere"}}).isEmpty());
        QCOMPARE(connection().connectOptions(), QStringLiteral("sslmode='verify-full';sslrootcert='/etc/a b/ca.pem'"));
    }

    // Without a main window the bare view; then floating docks of it, deleted
    // on close, sized and titled per view, with the detector and date asked
    // or by default; the signal-group view's own dock named after its object.
    void placing()
    {
        std::unique_ptr<QWidget> bare(call<QWidget *>("createLogWidget", Q_ARG(uint, 1), Q_ARG(uint, 0x3FFFF)));
        QCOMPARE(bare->metaObject()->className(), "LogView");
        QVERIFY(!bare->parentWidget());
        bare.reset();

        QMainWindow window;
        const QDate today = QDate::currentDate(), day(2024, 3, 6);
        const QList<int> dts{3, 1};
        const char *faults = "FaultsDtView";
        const QSize big(768, 400);
        struct Placed
        {
            QWidget *dock;
            const char *view;
            QSize size;
            int detector; // 0: untitled, no detector
            QDate date;
        };
        const QVector<Placed> placed{
            {call<QWidget *>("createLogWidget", Q_ARG(uint, 1), Q_ARG(uint, 0)), "LogView", {470, 400}, 0, {}},
            {call<QWidget *>("createPhasesWidget", Q_ARG(uint, 1)), "PhasesView", {}, 0, {}},
            {call<QWidget *>("createDtWidget", Q_ARG(uint, 1), Q_ARG(QList<int>, dts)), "DtView", {480, 400}, 0, {}},
            {call<QWidget *>("createDtStatWidget", Q_ARG(uint, 1), Q_ARG(QList<int>, dts)), "DtStatView", {460, 400}, 0, {}},
            {call<QWidget *>("createDtFaultsView", Q_ARG(uint, 1), Q_ARG(int, 2), Q_ARG(QDate, day)), faults, big, 2, day},
            {call<QWidget *>("createDtFaultsView", Q_ARG(uint, 1), Q_ARG(int, 2)), faults, big, 2, today},
            {call<QWidget *>("createDtFaultsView", Q_ARG(uint, 1), Q_ARG(QDate, day)), faults, big, -1, day},
            {call<QWidget *>("createDtFaultsView", Q_ARG(uint, 1)), faults, big, -1, today},
            {call<QWidget *>("createDtHealthHistoryView", Q_ARG(uint, 1), Q_ARG(int, 2)), "HealthHistoryView", big, 2, {}},
            {call<QWidget *>("createDtHealthHistoryView", Q_ARG(uint, 1)), "HealthHistoryView", big, -1, {}},
            {call<QWidget *>("createSGWidget", Q_ARG(uint, 7)), "SGView", {640, 480}, 0, {}},
        };
        for (const Placed &p : placed) {
            auto *dock = qobject_cast<QDockWidget *>(p.dock);
            QVERIFY2(dock && dock->parentWidget() == &window && dock->isFloating()
                         && dock->testAttribute(Qt::WA_DeleteOnClose),
                     p.view);
            QCOMPARE(dock->metaObject()->className(), &p == &placed.last() ? "PersistentDockWidget" : "QDockWidget");
            QCOMPARE(dock->widget()->metaObject()->className(), p.view);
            if (p.size.isValid())
                QCOMPARE(dock->size(), p.size.expandedTo(dock->minimumSize()));
            if (p.detector) {
                QCOMPARE(dock->windowTitle(), dock->widget()->windowTitle());
                QCOMPARE(dock->widget()->property("initial_detector"), QVariant(p.detector));
            }
            if (p.date.isValid())
                QCOMPARE(dock->widget()->findChild<QDateEdit *>(QStringLiteral("date"))->date(), p.date);
        }
        QCOMPARE(placed.last().dock->objectName(), QStringLiteral("sgview7"));
    }
};

QTEST_MAIN(TestLumoViewPlugin)
#include "tst_lumoviewplugin.moc"
