/*
 * Tests how LocalizationManager picks a language, switches it and words its texts. Each case
 * builds its own INI settings file with settingsFileWith and hands the manager that path plus a
 * lambda from languages() in place of the real system language list. The manager resolves a
 * language from the stored value and that list. A switch through setCurrentLanguage or
 * setCurrentLanguageId stores the choice, emits currentLanguageChanged and installs a catalog that
 * QCoreApplication::translate and AuthError also read. Texts that take arguments are reached by
 * name through the meta-object system in call().
 */
#include "account/AuthError.h"
#include "texts/LocalizationManager.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Runs as a Qt Test object; each private slot is a test function, and each slot ending in _data
// feeds table rows to the slot of the same name without the suffix.
class TestLocalization : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the settings files so every call to settingsFileWith gets a path no earlier case
    // wrote to; the first call yields settings-1.ini.
    int m_fileCounter = 0;

    // A fresh settings file per case; an invalid QVariant leaves the key absent.
    QString settingsFileWith(const QVariant& stored) {
        // The counter is incremented before use, so names start at 1 and never repeat within one
        // run of m_dir.
        const QString path = m_dir.filePath(QStringLiteral("settings-%1.ini").arg(++m_fileCounter));
        // A default-constructed QVariant is invalid, so rows meaning nothing stored write no key
        // at all and leave the file absent.
        if (stored.isValid()) {
            // The QSettings lives only inside this block; its destructor writes the value to disk
            // before the path is returned and a LocalizationManager opens it.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(QLatin1String(LocalizationManager::userDefaultsKey), stored);
        }
        return path;
    }

    // Opens a new QSettings on the file each time, so it reports what is on disk now; an absent
    // key comes back as an invalid QVariant, which equals the invalid value stored by rows without
    // a choice.
    static QVariant storedValue(const QString& file) {
        return QSettings(file, QSettings::IniFormat).value(QLatin1String(LocalizationManager::userDefaultsKey));
    }

    // Captures the list by value, so the returned callable still holds it after the temporary
    // argument is gone.
    static LocalizationManager::SystemLanguages languages(const QStringList& list) {
        return [list] { return list; };
    }

    // Finds the first meta method whose name and parameter count match, invokes it and returns its
    // QString result; an invoke that fails or a name with no match yields a marker string, so the
    // QCOMPARE in formattedTexts fails and shows which one happened.
    static QString call(const LocalizationManager& loc, const QByteArray& name, const QVariantList& args) {
        const QMetaObject* meta = loc.metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // Matching on the parameter count as well as the name selects one overload when a name
            // has several.
            if (method.name() != name || method.parameterCount() != args.size())
                continue;
            QString result;
            // Three slots fit the largest argument list in formattedTexts_data (selectedItemsCount
            // and syncCompletedToast pass three); unused slots stay default-constructed.
            QGenericArgument a[3];
            for (qsizetype k = 0; k < args.size(); ++k)
                a[k] = QGenericArgument(args[k].typeName(), args[k].constData());
            // invoke needs a non-const object, hence the const_cast; with Qt::DirectConnection the
            // method runs synchronously, so result is filled when invoke returns.
            if (!method.invoke(const_cast<LocalizationManager*>(&loc), Qt::DirectConnection,
                               QReturnArgument<QString>("QString", result), a[0], a[1], a[2]))
                return QStringLiteral("<invoke failed>");
            return result;
        }
        return QStringLiteral("<no such text>");
    }

private Q_SLOTS:
    // Each row gives the stored value (invalid meaning none), the fake system list, and the
    // expected AppLanguage and language code.
    void resolution_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("code");

        // Invalid on purpose: settingsFileWith skips writing it, and resolution's final check
        // expects the key still absent.
        const QVariant none;
        QTest::newRow("nothing stored, English system")
            << none << QStringList{"en-US", "en"} << AppLanguage::system << QStringLiteral("en");
        // A stored choice overrides the system list: "zh-Hans" over an English system gives
        // AppLanguage::zhHans and code zh_CN.
        QTest::newRow("zh-Hans over an English system")
            << QVariant("zh-Hans") << QStringList{"en-US"} << AppLanguage::zhHans << QStringLiteral("zh_CN");
        QTest::newRow("en over a Chinese system")
            << QVariant("en") << QStringList{"zh-Hans-CN"} << AppLanguage::en << QStringLiteral("en");
        // Storing "system" resolves the same way as storing nothing: the list decides and
        // currentLanguage reports system.
        QTest::newRow("system stored") << QVariant("system") << QStringList{"zh-CN"} << AppLanguage::system
                                       << QStringLiteral("zh_CN");
        // Stored ids are matched by exact case: "EN" is not a choice, so the list decides and
        // zh-Hans-CN yields zh_CN.
        QTest::newRow("other case is not a choice")
            << QVariant("EN") << QStringList{"zh-Hans-CN"} << AppLanguage::system << QStringLiteral("zh_CN");
        // An unknown stored id such as "fr" also falls back to the list, here en-US giving en.
        QTest::newRow("unknown value") << QVariant("fr") << QStringList{"en-US"} << AppLanguage::system
                                       << QStringLiteral("en");
        // Traditional Chinese system codes still resolve to zh_CN, and the first entry wins over
        // the en after it.
        QTest::newRow("zh-Hant-TW then en")
            << none << QStringList{"zh-Hant-TW", "en"} << AppLanguage::system << QStringLiteral("zh_CN");
        // Order matters: en-GB comes first, so en wins over the zh-Hans behind it.
        QTest::newRow("en-GB then zh-Hans")
            << none << QStringList{"en-GB", "zh-Hans"} << AppLanguage::system << QStringLiteral("en");
        // System codes are compared regardless of case: "ZH-TW" resolves like zh-TW.
        QTest::newRow("upper-case system code")
            << none << QStringList{"ZH-TW"} << AppLanguage::system << QStringLiteral("zh_CN");
        // A list holding only an unsupported language (ja-JP) yields en.
        QTest::newRow("other language") << none << QStringList{"ja-JP"} << AppLanguage::system << QStringLiteral("en");
        QTest::newRow("German system") << none << QStringList{"de-DE", "en"} << AppLanguage::system
                                       << QStringLiteral("de");
        QTest::newRow("de over a Chinese system")
            << QVariant("de") << QStringList{"zh-CN"} << AppLanguage::de << QStringLiteral("de");
        // An empty list yields zh_CN, unlike the ja-JP list above that yields en.
        QTest::newRow("empty list") << none << QStringList{} << AppLanguage::system << QStringLiteral("zh_CN");
    }
    // Builds a manager from each row and checks the resolved language, its code, the English flag
    // and one sample text.
    void resolution() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, system);
        QFETCH(AppLanguage, language);
        QFETCH(QString, code);

        const QString file = settingsFileWith(stored);
        // The manager gets the file path and the fake list; nothing is switched after
        // construction.
        LocalizationManager loc(file, languages(system));
        QCOMPARE(loc.currentLanguage(), language);
        QCOMPARE(loc.languageCode(), code);
        // Every code other than zh_CN counts as English here, so the German row expects
        // isEnglish() to be true.
        QCOMPARE(loc.isEnglish(), code != QLatin1String("zh_CN"));
        // Expected waitingConnection text per code; every code the rows expect (en, zh_CN, de) has
        // an entry.
        const QHash<QString, QString> waiting{
            {"en", "Waiting for Device"}, {"zh_CN", "等待连接"}, {"de", "Warte auf Gerät"}};
        QCOMPARE(loc.waitingConnection(), waiting.value(code));
        // Creation writes nothing back.
        QCOMPARE(storedValue(file), stored);
    }

    // Checks that a switch is stored immediately, signals once, is seen by a later manager and
    // changes every text a view binds to.
    void choiceIsStoredAtOnceAndReRendersEveryText() {
        const QString file = settingsFileWith(QVariant());
        // With nothing stored and a zh-CN system, the manager starts out Chinese, so switching to
        // en is a real change.
        LocalizationManager loc(file, languages({QStringLiteral("zh-CN")}));
        QSignalSpy changed(&loc, &LocalizationManager::currentLanguageChanged);

        loc.setCurrentLanguageId(QStringLiteral("en"));
        // Exactly one currentLanguageChanged for the switch from Chinese to English.
        QCOMPARE(changed.size(), 1);
        QVERIFY(loc.isEnglish());
        // The value is on disk right away, without waiting for the manager to be destroyed.
        QCOMPARE(storedValue(file).toString(), QStringLiteral("en"));
        // A second manager on the same file with a Chinese system still resolves en, so the stored
        // choice wins.
        QCOMPARE(LocalizationManager(file, languages({QStringLiteral("zh-CN")})).currentLanguage(), AppLanguage::en);

        // Assigning the same value stores it again but has nothing to re-render.
        QSettings(file, QSettings::IniFormat).remove(QLatin1String(LocalizationManager::userDefaultsKey));
        // The key was just removed from disk, so the "en" read back below proves the assignment
        // writes again even though the spy stays at one signal.
        loc.setCurrentLanguage(AppLanguage::en);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(storedValue(file).toString(), QStringLiteral("en"));

        // An unknown id leaves the language at en.
        loc.setCurrentLanguageId(QStringLiteral("klingon"));
        QCOMPARE(loc.currentLanguage(), AppLanguage::en);

        // Every text a view binds to must follow the language switch.
        const QMetaMethod signal = QMetaMethod::fromSignal(&LocalizationManager::currentLanguageChanged);
        // Starting at propertyOffset skips properties inherited from base classes such as
        // objectName and covers only those the manager declares itself.
        const QMetaObject* meta = loc.metaObject();
        int texts = 0;
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Constant properties never change, so they need no notify signal.
            if (property.isConstant())
                continue;
            // Each non-constant property must notify through currentLanguageChanged, so that one
            // signal refreshes every binding.
            QVERIFY2(property.notifySignal() == signal, property.name());
            // Only read-only QString properties count as texts; writable or non-string ones are
            // checked for their signal only.
            if (property.metaType() != QMetaType::fromType<QString>() || property.isWritable())
                continue;
            ++texts;
            // Each text is read once in English and once in Simplified Chinese; the language
            // toggles on every pass and ends at zhHans.
            loc.setCurrentLanguage(AppLanguage::en);
            const QString english = property.read(&loc).toString();
            loc.setCurrentLanguage(AppLanguage::zhHans);
            const QString chinese = property.read(&loc).toString();
            QVERIFY2(!english.isEmpty() && !chinese.isEmpty(), property.name());
            // appName may read the same in both languages; every other text must differ.
            if (qstrcmp(property.name(), "appName") != 0)
                QVERIFY2(english != chinese, property.name());
        }
        // A floor on the count keeps the loop from passing while checking almost nothing.
        QVERIFY(texts > 60);
    }

    // The switch installs the language's catalog for the whole process; a text the catalog lacks is the English.
    void switchInstallsTheCatalog_data() {
        // Each row: the id to switch to, then the expected waiting text, preferences title,
        // singular media count and AuthError message.
        QTest::addColumn<QString>("languageId");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("preferences");
        QTest::addColumn<QString>("oneItem");
        QTest::addColumn<QString>("error");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Waiting for Device")
                            << QStringLiteral("Preferences") << QStringLiteral("1 item")
                            << QStringLiteral("Not signed in to a Google account: sign in first.");
        QTest::newRow("zh-Hans") << QStringLiteral("zh-Hans") << QStringLiteral("等待连接")
                                 << QStringLiteral("偏好设置") << QStringLiteral("1 个素材")
                                 << QStringLiteral("尚未登录 Google 账号，请在控制台先点击授权登录。");
        // The German catalog covers the main-screen texts (waiting, item count), while the
        // preferences title and the AuthError text fall back to English.
        QTest::newRow("de, main screen only")
            << QStringLiteral("de") << QStringLiteral("Warte auf Gerät") << QStringLiteral("Preferences")
            << QStringLiteral("1 Element") << QStringLiteral("Not signed in to a Google account: sign in first.");
    }
    // Switches to each language and reads texts both from the manager and from code that only
    // knows the installed catalog.
    void switchInstallsTheCatalog() {
        QFETCH(QString, languageId);
        QFETCH(QString, waiting);
        QFETCH(QString, preferences);
        QFETCH(QString, oneItem);
        QFETCH(QString, error);
        // Starts from a stored zh-Hans with an empty system list, so the en and de rows are real
        // switches away from Chinese.
        LocalizationManager loc(settingsFileWith(QVariant("zh-Hans")), languages({}));
        loc.setCurrentLanguageId(languageId);
        QCOMPARE(loc.waitingConnection(), waiting);
        QCOMPARE(loc.preferencesTitle(), preferences);
        // A count of one takes the singular form: "1 item", "1 个素材", "1 Element".
        QCOMPARE(loc.mediaCount(1), oneItem);
        // What qsTr and the errors read.
        QCOMPARE(QCoreApplication::translate("Panel", "Waiting for Device"), waiting);
        // AuthError builds its message from the same process-wide catalog, so it follows the
        // switch without knowing the manager.
        QCOMPARE(AuthError(AuthError::Kind::notAuthenticated).localizedDescription(), error);
    }

    // Checks the order of the choices and their ids and display names; these are free functions
    // and need no manager.
    void languageChoices() {
        QCOMPARE(allAppLanguages(),
                 (QList<AppLanguage>{AppLanguage::system, AppLanguage::zhHans, AppLanguage::en, AppLanguage::de}));
        QCOMPARE(appLanguageId(AppLanguage::zhHans), QStringLiteral("zh-Hans"));
        // The system entry shows both languages, so a user can find it whatever the current
        // language is.
        QCOMPARE(appLanguageDisplayName(AppLanguage::system), QStringLiteral("跟随系统 (System Default)"));
        QCOMPARE(appLanguageDisplayName(AppLanguage::zhHans), QStringLiteral("简体中文"));
        QCOMPARE(appLanguageDisplayName(AppLanguage::en), QStringLiteral("English"));
        QCOMPARE(appLanguageDisplayName(AppLanguage::de), QStringLiteral("Deutsch"));
    }

    // Each row names a property, whether the manager runs English (else Simplified Chinese), and
    // the exact expected string.
    void fixedTexts_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("expected");
        // Emoji with a variation selector, full-width punctuation, and the texts naming the secret store.
        QTest::newRow("pauseBtn en") << QByteArray("pauseBtn") << true << QStringLiteral("\u23F8\uFE0FPause");
        QTest::newRow("resumeBtn zh") << QByteArray("resumeBtn") << false << QStringLiteral("\u25B6\uFE0F恢复");
        QTest::newRow("prioritizeBtn en") << QByteArray("prioritizeBtn") << true << QStringLiteral("\u26A1Jump");
        QTest::newRow("deleteBtn zh") << QByteArray("deleteBtn") << false << QStringLiteral("\U0001F5D1\uFE0F删除");
        QTest::newRow("badgePaused zh") << QByteArray("badgePaused") << false << QStringLiteral("\u23F8\uFE0F 已暂停");
        QTest::newRow("estimatedRemainingTitle en")
            << QByteArray("estimatedRemainingTitle") << true << QStringLiteral("\u23F1\uFE0F Remaining Time");
        QTest::newRow("singleDeleteConfirmTitle zh")
            << QByteArray("singleDeleteConfirmTitle") << false << QStringLiteral("确认彻底删除素材\uFF1F");
        QTest::newRow("controlCenterTitle zh")
            << QByteArray("controlCenterTitle") << false << QStringLiteral("Tidemark 控制中心");
        QTest::newRow("scanningDCIM en") << QByteArray("scanningDCIM") << true
                                         << QStringLiteral("Scanning DCIM folder...");
        QTest::newRow("credentialsSubheader en")
            << QByteArray("credentialsSubheader") << true
            << QStringLiteral("All credentials are encrypted and stored in the system keyring (Secret Service)");
        QTest::newRow("credentialsSubheader zh")
            << QByteArray("credentialsSubheader") << false
            << QStringLiteral("所有凭证均通过系统密钥环 (Secret Service) 加密安全托管");
        QTest::newRow("saveToKeychain en")
            << QByteArray("saveToKeychain") << true << QStringLiteral("Save Credentials to Keyring");
        QTest::newRow("saveToKeychain zh")
            << QByteArray("saveToKeychain") << false << QStringLiteral("保存凭证至密钥环");
        QTest::newRow("credentialsSavedSuccess en")
            << QByteArray("credentialsSavedSuccess") << true
            << QStringLiteral("\u2705 Credentials saved securely to the keyring!");
        QTest::newRow("targetFolderPlaceholder en")
            << QByteArray("targetFolderPlaceholder") << true
            << QStringLiteral("e.g.: DJI_Media or paste drive.google.com/drive/folders/...");
        QTest::newRow("targetFolderPlaceholder zh")
            << QByteArray("targetFolderPlaceholder") << false
            << QStringLiteral("例如: DJI_Media 或粘贴 drive.google.com/drive/folders/...");
        QTest::newRow("badgeNameMatch en") << QByteArray("badgeNameMatch") << true << QStringLiteral("Name match");
        QTest::newRow("badgeNameMatch zh") << QByteArray("badgeNameMatch") << false << QStringLiteral("同名文件");
        QTest::newRow("badgeNotInDrive zh")
            << QByteArray("badgeNotInDrive") << false << QStringLiteral("不在 Drive 中");
        QTest::newRow("badgeDriveCopyDiffers zh")
            << QByteArray("badgeDriveCopyDiffers") << false << QStringLiteral("副本不一致");
        QTest::newRow("credentialsSavedSuccess zh")
            << QByteArray("credentialsSavedSuccess") << false
            << QStringLiteral("\u2705 凭证已安全保存至系统密钥环 (Secret Service)\uFF01");
    }
    // Stores "en" or "zh-Hans" and passes an empty system list, so only the stored choice decides
    // the language.
    void fixedTexts() {
        QFETCH(QByteArray, name);
        QFETCH(bool, english);
        QFETCH(QString, expected);
        LocalizationManager loc(settingsFileWith(english ? QVariant("en") : QVariant("zh-Hans")), languages({}));
        // Reads the text through QObject::property by name; a name the manager lacks yields an
        // invalid QVariant, whose empty string fails the comparison.
        QCOMPARE(loc.property(name.constData()).toString(), expected);
    }

    // Each row names an invokable method, its arguments in parameter order, the language, and the
    // expected result.
    void formattedTexts_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("expected");
        QTest::newRow("storageReadyCount en") << QByteArray("storageReadyCount") << (QVariantList() << QVariant(3))
                                              << true << QStringLiteral("3 Storage Ready");
        QTest::newRow("storageReadyCount zh") << QByteArray("storageReadyCount") << (QVariantList() << QVariant(3))
                                              << false << QStringLiteral("3 个存储就绪");
        QTest::newRow("mediaCount en") << QByteArray("mediaCount") << (QVariantList() << QVariant(3)) << true
                                       << QStringLiteral("3 items");
        QTest::newRow("mediaCount zh") << QByteArray("mediaCount") << (QVariantList() << QVariant(3)) << false
                                       << QStringLiteral("3 个素材");
        // Three arguments, the most any row passes, filling every slot of the array in call().
        QTest::newRow("selectedItemsCount en")
            << QByteArray("selectedItemsCount")
            << (QVariantList() << QVariant(3) << QVariant(10) << QVariant(QStringLiteral("1.5 GB"))) << true
            << QStringLiteral("Selected 3 / 10 (1.5 GB)");
        QTest::newRow("selectedItemsCount zh")
            << QByteArray("selectedItemsCount")
            << (QVariantList() << QVariant(3) << QVariant(10) << QVariant(QStringLiteral("1.5 GB"))) << false
            << QStringLiteral("已选 3 / 10 项 (1.5 GB)");
        QTest::newRow("deletableCountLabel en") << QByteArray("deletableCountLabel")
                                                << (QVariantList() << QVariant(3) << QVariant(QStringLiteral("1.5 GB")))
                                                << true << QStringLiteral("Cleanable: 3 items (1.5 GB)");
        QTest::newRow("deletableCountLabel zh") << QByteArray("deletableCountLabel")
                                                << (QVariantList() << QVariant(3) << QVariant(QStringLiteral("1.5 GB")))
                                                << false << QStringLiteral("可清理勾选: 3 项 (1.5 GB)");
        QTest::newRow("deleteSelectedBtn en") << QByteArray("deleteSelectedBtn") << (QVariantList() << QVariant(3))
                                              << true << QStringLiteral("Clean Selected (3)");
        QTest::newRow("deleteSelectedBtn zh") << QByteArray("deleteSelectedBtn") << (QVariantList() << QVariant(3))
                                              << false << QStringLiteral("清理勾选 (3)");
        QTest::newRow("deleteUploadedBtn en") << QByteArray("deleteUploadedBtn") << (QVariantList() << QVariant(3))
                                              << true << QStringLiteral("Clean All Synced (3)");
        QTest::newRow("deleteUploadedBtn zh") << QByteArray("deleteUploadedBtn") << (QVariantList() << QVariant(3))
                                              << false << QStringLiteral("一键清理所有已同步 (3)");
        QTest::newRow("badgeQueued en") << QByteArray("badgeQueued") << (QVariantList() << QVariant(12)) << true
                                        << QStringLiteral("⏳ Queue #12");
        QTest::newRow("badgeQueued zh") << QByteArray("badgeQueued") << (QVariantList() << QVariant(12)) << false
                                        << QStringLiteral("⏳ 排队 #12");
        QTest::newRow("junkFilterDesc en") << QByteArray("junkFilterDesc") << (QVariantList() << QVariant(50)) << true
                                           << QStringLiteral("< 50 MB auto-filter");
        QTest::newRow("junkFilterDesc zh") << QByteArray("junkFilterDesc") << (QVariantList() << QVariant(50)) << false
                                           << QStringLiteral("< 50 MB 自动排查");
        QTest::newRow("startSyncTitle en")
            << QByteArray("startSyncTitle") << (QVariantList() << QVariant(3) << QVariant(QStringLiteral("1.5 GB")))
            << true << QStringLiteral("🚀 Start Syncing 3 Items (1.5 GB)");
        QTest::newRow("startSyncTitle zh")
            << QByteArray("startSyncTitle") << (QVariantList() << QVariant(3) << QVariant(QStringLiteral("1.5 GB")))
            << false << QStringLiteral("🚀 开始同步选中的 3 个素材 (共 1.5 GB)");
        // The expected messages hold their line breaks and blank lines; "\n\n" separates the file
        // details from the warning.
        QTest::newRow("singleDeleteConfirmMsg en")
            << QByteArray("singleDeleteConfirmMsg")
            << (QVariantList() << QVariant(QStringLiteral("DJI_0001.MP4")) << QVariant(QStringLiteral("105 MB")))
            << true
            << QStringLiteral("File: DJI_0001.MP4\nSize: 105 MB\n\nThis will permanently delete the file from the SD "
                              "card to free space. This cannot be undone!");
        QTest::newRow("singleDeleteConfirmMsg zh")
            << QByteArray("singleDeleteConfirmMsg")
            << (QVariantList() << QVariant(QStringLiteral("DJI_0001.MP4")) << QVariant(QStringLiteral("105 MB")))
            << false
            << QStringLiteral("文件：DJI_0001.MP4\n大小：105 MB\n\n该操作将直接从相机 SD "
                              "卡/存储中彻底删除该文件以释放空间，此操作不可撤销！");
        QTest::newRow("batchDeleteConfirmMsg en")
            << QByteArray("batchDeleteConfirmMsg")
            << (QVariantList() << QVariant(3) << QVariant(QStringLiteral("105 MB"))) << true
            << QStringLiteral("This will permanently delete 3 files from the SD card, reclaiming approx. 105 MB of "
                              "space!\n\nPlease make sure these files are safely backed up to Google Drive.");
        QTest::newRow("batchDeleteConfirmMsg zh")
            << QByteArray("batchDeleteConfirmMsg")
            << (QVariantList() << QVariant(3) << QVariant(QStringLiteral("105 MB"))) << false
            << QStringLiteral("即将从相机 SD 卡中物理彻底删除 3 个文件，预计释放 105 MB "
                              "空间！\n\n此操作不可撤销，请确认所选文件均已安全备份至 Google Drive。");
        QTest::newRow("batchDeleteAction en") << QByteArray("batchDeleteAction") << (QVariantList() << QVariant(3))
                                              << true << QStringLiteral("Clean (3 files)");
        QTest::newRow("batchDeleteAction zh") << QByteArray("batchDeleteAction") << (QVariantList() << QVariant(3))
                                              << false << QStringLiteral("彻底清理 (3 个文件)");
        QTest::newRow("freedSpaceToast en")
            << QByteArray("freedSpaceToast") << (QVariantList() << QVariant(QStringLiteral("105 MB"))) << true
            << QStringLiteral("🗑\uFE0F Successfully freed 105 MB on camera storage!");
        QTest::newRow("freedSpaceToast zh")
            << QByteArray("freedSpaceToast") << (QVariantList() << QVariant(QStringLiteral("105 MB"))) << false
            << QStringLiteral("🗑\uFE0F 成功释放 105 MB 相机存储空间！");
        QTest::newRow("syncCompletedToast en")
            << QByteArray("syncCompletedToast")
            << (QVariantList() << QVariant(3) << QVariant(2) << QVariant(QStringLiteral("1.5 GB"))) << true
            << QStringLiteral("🎉 Sync Complete! Uploaded 3, skipped 2, transferred 1.5 GB.");
        QTest::newRow("syncCompletedToast zh")
            << QByteArray("syncCompletedToast")
            << (QVariantList() << QVariant(3) << QVariant(2) << QVariant(QStringLiteral("1.5 GB"))) << false
            << QStringLiteral("🎉 同步完成！已上传 3 个，跳过 2 个，传输流量 1.5 GB。");
        QTest::newRow("deletionReportSummary en")
            << QByteArray("deletionReportSummary") << (QVariantList() << QVariant(5) << QVariant(2)) << true
            << QStringLiteral("Deleted 5, kept 2: only files Drive holds are deleted.");
        QTest::newRow("deletionReportSummary zh")
            << QByteArray("deletionReportSummary") << (QVariantList() << QVariant(5) << QVariant(2)) << false
            << QStringLiteral("已删除 5 个，保留 2 个：只删除 Drive 中已有的文件。");
        QTest::newRow("deletionKeptLine en")
            << QByteArray("deletionKeptLine")
            << (QVariantList() << QVariant(QStringLiteral("DJI_0001.MP4")) << QVariant(QStringLiteral("not in Drive")))
            << true << QStringLiteral("Kept DJI_0001.MP4: not in Drive");
        QTest::newRow("deletionKeptLine zh")
            << QByteArray("deletionKeptLine")
            << (QVariantList() << QVariant(QStringLiteral("DJI_0001.MP4")) << QVariant(QStringLiteral("不在 Drive 中")))
            << false << QStringLiteral("已保留 DJI_0001.MP4：不在 Drive 中");
        QTest::newRow("deleteCheckProgress zh") << QByteArray("deleteCheckProgress") << (QVariantList() << QVariant(42))
                                                << false << QStringLiteral("删除前正在 Drive 中核对… 42%");
        QTest::newRow("verifySafeToFormat en")
            << QByteArray("verifySafeToFormat") << (QVariantList() << QVariant(143)) << true
            << QStringLiteral("All 143 media verified in Drive — safe to format");
        QTest::newRow("verifySafeToFormat zh")
            << QByteArray("verifySafeToFormat") << (QVariantList() << QVariant(143)) << false
            << QStringLiteral("全部 143 个素材已在 Drive 中校验 — 可安全格式化");
        QTest::newRow("verifyNotInDrive en") << QByteArray("verifyNotInDrive") << (QVariantList() << QVariant(3))
                                             << true << QStringLiteral("3 media not in Drive");
        QTest::newRow("verifyNotInDrive zh") << QByteArray("verifyNotInDrive") << (QVariantList() << QVariant(3))
                                             << false << QStringLiteral("3 个素材不在 Drive 中");
        QTest::newRow("currentAccountLabel en")
            << QByteArray("currentAccountLabel") << (QVariantList() << QVariant(QStringLiteral("pilot@example.com")))
            << true << QStringLiteral("Account: pilot@example.com");
        QTest::newRow("currentAccountLabel zh")
            << QByteArray("currentAccountLabel") << (QVariantList() << QVariant(QStringLiteral("pilot@example.com")))
            << false << QStringLiteral("当前账号: pilot@example.com");
    }
    // Runs each formatted row through call(), which returns a marker string when the name or
    // argument count matches nothing.
    void formattedTexts() {
        QFETCH(QByteArray, name);
        QFETCH(QVariantList, args);
        QFETCH(bool, english);
        QFETCH(QString, expected);
        LocalizationManager loc(settingsFileWith(english ? QVariant("en") : QVariant("zh-Hans")), languages({}));
        QCOMPARE(call(loc, name, args), expected);
    }

    void integersHaveNoGroupSeparators() {
        // With en_US as the default locale a locale-aware integer would read "12,345"; the
        // expected "12345 items" shows counts are written without group separators.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        LocalizationManager loc(settingsFileWith(QVariant("en")), languages({}));
        QCOMPARE(loc.mediaCount(12345), QStringLiteral("12345 items"));
        // Puts the process-wide default locale back to C so it does not carry into test functions
        // that run later.
        QLocale::setDefault(QLocale::c());
    }
};

// Builds a QCoreApplication with no GUI and runs every private slot as a test function.
QTEST_GUILESS_MAIN(TestLocalization)
#include "TestLocalization.moc"
