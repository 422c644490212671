// Search, options, About, help and the mouse pointer, as the main form uses them.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <QTextBrowser>

#include "DialogFixture.h"
#include "Dialogs.h"
#include "HelpWindow.h"
#include "OrvError.h"
#include "frmAbout.h"
#include "frmOptions.h"
#include "frmSearch.h"
#include "modDataEntry.h"

namespace orv::tarnby::test {
namespace {

namespace core = orv::tarnby;

using SearchTest = DialogTest;

TEST_F(SearchTest, OkayStoresTheBoxesClearEmptiesThemCancelKeepsTheFilter) {
  core::SearchName = "Sm*";
  core::SearchRef = "";
  core::SearchZurir = "Z1";
  {
    frmSearch f;
    EXPECT_EQ(f.Form().txtSearch0->text(), "Sm*");
    EXPECT_EQ(f.Form().txtSearch1->text(), "Z1");
    f.Form().txtSearch0->setText("Jones");
    f.Form().cmdCancel->click();
    EXPECT_TRUE(SearchCancelled);
    EXPECT_EQ(core::SearchName, "Sm*");
  }
  {
    frmSearch f;
    f.Form().txtSearch2->setText("SOL/4");
    f.Form().cmdOkay->click();
    EXPECT_FALSE(SearchCancelled);
    EXPECT_EQ(core::SearchName, "Sm*");
    EXPECT_EQ(core::SearchRef, "SOL/4");
    EXPECT_EQ(core::SearchZurir, "Z1");
  }
  {
    frmSearch f;
    f.Form().cmdClear->click();
    f.Form().cmdOkay->click();
    EXPECT_EQ(core::SearchName, "");
    EXPECT_EQ(core::SearchRef, "");
    EXPECT_EQ(core::SearchZurir, "");
  }
}

TEST_F(SearchTest, TheDialogSaysHowNamesAreMatched) {
  frmSearch f;
  // The explanation stays as it was; the matching rule is said beside it.
  EXPECT_TRUE(f.Form().lblExplain->text().startsWith("Enter details of the case"));
  const QString rule = f.Form().lblWildcard->text();
  EXPECT_TRUE(rule.contains("matched whole")) << rule.toStdString();
  EXPECT_TRUE(rule.contains("*")) << rule.toStdString();
}

class OptionsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    core::SettingsFile = Path("TARNBY.INI");
    core::Settings = {};
    core::Settings.Database = Path("TARNBY.db");
    core::Settings.DustDatabase = Path("DUSTDATA.db");
    core::Settings.HTMLFile = Path("ORVDUST.HTM");
    core::SettingsChanged = false;
  }
};

TEST_F(OptionsTest, OnlyARealChangeOfADatabaseOrTheSettingsFileNeedsARestart) {
  struct Case {
    const char* what;
    void (*change)(Ui::frmOptions&);
    bool changed;
  };
  const Case cases[] = {
      {"nothing", [](Ui::frmOptions&) {}, false},
      {"HTML file", [](Ui::frmOptions& ui) { ui.txtHTMLFile->setText("/tmp/other.htm"); }, false},
      {"jurisdiction", [](Ui::frmOptions& ui) { ui.cboJurisdiction->setCurrentIndex(1); }, false},
      {"automatic calculation", [](Ui::frmOptions& ui) { ui.chkAutoCalc->setChecked(true); }, false},
      {"claimant database in other letter case",
       [](Ui::frmOptions& ui) { ui.txtData->setText(ui.txtData->text().toLower() + "  "); }, false},
      {"claimant database", [](Ui::frmOptions& ui) { ui.txtData->setText("/srv/TARNBY.db"); }, true},
      {"dust database", [](Ui::frmOptions& ui) { ui.txtDust->setText("/srv/DUSTDATA.db"); }, true},
      {"settings file", [](Ui::frmOptions& ui) { ui.txtSysIni->setText("/srv/TARNBY.INI"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    core::SettingsChanged = !c.changed;  // the screen decides afresh
    frmOptions f;
    c.change(f.Form());
    f.Form().cmdOK->click();
    EXPECT_EQ(core::SettingsChanged, c.changed);
  }
}

TEST_F(OptionsTest, OkayStoresAndSavesTheSettings) {
  frmOptions f;
  EXPECT_EQ(f.Form().txtData->toolTip().toStdString(), core::Settings.Database);
  f.Form().cboJurisdiction->setCurrentIndex(1);
  f.Form().chkAutoCalc->setChecked(true);
  f.Form().txtHTMLFile->setText(QString::fromStdString(Path("report.htm")));
  f.Form().cmdOK->click();
  EXPECT_EQ(core::Settings.Jurisdiction, 1);
  EXPECT_TRUE(core::Settings.DustAutoCalc);
  EXPECT_EQ(core::Settings.HTMLFile, Path("report.htm"));
  QFile ini(QString::fromStdString(core::SettingsFile));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(ini.readAll());
  EXPECT_TRUE(text.contains("Jurisdiction=1")) << text.toStdString();
  EXPECT_TRUE(text.contains("DustAutoCalc=True")) << text.toStdString();

  // Nothing chosen in the jurisdiction list stores 0.
  frmOptions g;
  g.Form().cboJurisdiction->setCurrentIndex(-1);
  g.Form().cmdOK->click();
  EXPECT_EQ(core::Settings.Jurisdiction, 0);
}

TEST_F(OptionsTest, BrowsePutsTheChosenFileInTheBoxAndItsToolTip) {
  orv::FileDialogAnswer chosen;
  chosen.result = 1;
  chosen.files = {Path("elsewhere/DUSTDATA.db")};
  dialogs_->answers = {chosen};
  frmOptions f;
  f.Form().cmdBrowseDust->click();
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].title, "PXR Data Database");
  EXPECT_EQ(dialogs_->shown[0].default_extension, "db");
  // Opened in the folder of the path shown; the filter names its file once.
  EXPECT_EQ(QDir(QString::fromStdString(dialogs_->shown[0].initial_folder)),
            QFileInfo(QString::fromStdString(Path("DUSTDATA.db"))).absoluteDir());
  EXPECT_EQ(dialogs_->shown[0].filters[0].first, "PXR data database");
  EXPECT_EQ(f.Form().txtDust->text().toStdString(), Path("elsewhere/DUSTDATA.db"));
  EXPECT_EQ(f.Form().txtDust->toolTip(), f.Form().txtDust->text());
  // A cancelled dialog leaves the box alone.
  f.Form().cmdBrowseData->click();
  EXPECT_EQ(f.Form().txtData->text().toStdString(), Path("TARNBY.db"));
  f.Form().cmdCancel->click();
  EXPECT_EQ(core::Settings.DustDatabase, Path("DUSTDATA.db"));
}

TEST_F(OptionsTest, AServerUriIsKeptAsTypedButNeverItsPassword) {
  const std::string uri = "postgresql://clerk@db.office:5433/claims?sslmode=require";
  {
    frmOptions f;
    f.Form().txtData->setText(QString::fromStdString(uri));
    f.Form().cmdOK->click();
    EXPECT_TRUE(boxes_->shown.empty());
    EXPECT_EQ(core::Settings.Database, uri);
    EXPECT_TRUE(core::SettingsChanged);
  }
  // Browse opens where the dialog opens by itself, not in a folder made of
  // the URI, and a cancelled dialog leaves the URI alone.
  frmOptions f;
  f.Form().cmdBrowseData->click();
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].initial_folder, "");
  EXPECT_EQ(f.Form().txtData->text().toStdString(), uri);

  // A password typed into the URI is taken out and the screen stays open.
  f.Form().txtData->setText("postgresql://clerk:Hunter22@db.office:5433/claims?sslmode=require");
  f.Form().cmdOK->click();
  ASSERT_EQ(boxes_->shown.size(), 1u);
  EXPECT_NE(boxes_->shown[0].prompt.find("password file"), std::string::npos);
  EXPECT_EQ(f.Form().txtData->text().toStdString(), uri);
  EXPECT_EQ(f.Form().txtData->toolTip().toStdString(), uri);
  f.Form().cmdOK->click();
  QFile ini(QString::fromStdString(core::SettingsFile));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(ini.readAll());
  EXPECT_TRUE(text.contains(QString::fromStdString("Database=" + uri))) << text.toStdString();
  EXPECT_FALSE(text.contains("Hunter22")) << text.toStdString();
}

using AboutTest = DialogTest;

TEST_F(AboutTest, SystemInfoIsFoundOnThePathOrSaidToBeUnavailable) {
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir_.path().toLocal8Bit());
  EXPECT_EQ(FindSystemInfoTool(), "");
  frmAbout f(AboutInfo{"1.2.3", "48"});
  EXPECT_EQ(f.Form().lblEngineVersion->text(), "Engine version: 1.2.3");
  // Not offered without a tool; should it be pressed all the same (the tool
  // removed meanwhile), it says so.
  EXPECT_TRUE(f.Form().cmdSysInfo->isHidden());
  f.Form().cmdSysInfo->click();
  ASSERT_EQ(boxes_->shown.size(), 1u);
  EXPECT_EQ(boxes_->shown[0].prompt, "System Information Is Unavailable At This Time");
  EXPECT_EQ(boxes_->shown[0].title, "Tarnby");

  QFile tool(dir_.path() + "/hardinfo");
  ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
  tool.write("#!/bin/sh\n");
  tool.close();
  tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_EQ(FindSystemInfoTool(), (dir_.path() + "/hardinfo").toStdString());
  frmAbout with_tool(AboutInfo{"1.2.3", "48"});
  EXPECT_FALSE(with_tool.Form().cmdSysInfo->isHidden());
  qputenv("PATH", path);
}

using HelpTest = DialogTest;

TEST_F(HelpTest, TopicsOpenTheirPagesAndFailuresNameTheCause) {
  cHelpDlg help;
  try {
    help.ShowHelp(help::kContents);
    FAIL() << "help shown before it was initialised";
  } catch (const orv::OrvError& e) {
    EXPECT_EQ(e.Description(), "Help has not been initialised.");
    EXPECT_EQ(e.Source(), "cHelpDlg:ShowHelp");
  }
  const std::string pages = std::string(getenv("TARNBY_SOURCE_DIR")) + "/Help";
  help.InitialiseHelp(nullptr, pages);
  struct Case {
    int32_t command;
    int32_t topic;
    const char* page;
  };
  const Case cases[] = {
      {help::kContents, 1001, "contents.html"}, {help::kContext, 1100, "claimant.html"},
      {help::kContext, 1200, "employment.html"}, {help::kContext, 1300, "smoking.html"},
      {help::kContext, 1400, "results.html"},    {help::kContext, 1500, "options.html"},
      {help::kContext, 9000, "support.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    help.ShowHelp(c.command, c.topic);
    ASSERT_NE(help.Window(), nullptr);
    EXPECT_EQ(help.Window()->CurrentPage(), c.page);
    EXPECT_FALSE(help.Window()->Browser()->toPlainText().isEmpty());
  }
  EXPECT_THROW(help.ShowHelp(help::kContext, 4242), orv::OrvError);
  // A keyword opens the page it names; one no page answers to, the contents.
  const std::pair<const char*, const char*> keywords[] = {
      {"Employment History", "employment.html"}, {"smok", "smoking.html"},
      {"user defined factors", "factors.html"},  {"Options", "options.html"},
      {"pdf", "results.html"},                   {"quantum mechanics", "contents.html"},
  };
  for (const auto& [keyword, page] : keywords) {
    help.ShowHelp(help::kKey, std::string(keyword));
    EXPECT_EQ(help.Window()->CurrentPage(), page) << keyword;
  }
  cHelpDlg elsewhere;
  elsewhere.InitialiseHelp(nullptr, Path("no-help-here"));
  EXPECT_THROW(elsewhere.ShowHelp(help::kContents), orv::OrvError);
}

// F1 on the options screen opens the options topic, in a help window the
// modal screen does not block; closed, the screen hands the window back.
TEST_F(HelpTest, F1OnTheOptionsScreenShowsItsTopicAboveTheScreen) {
  QWidget owner;
  owner.setGeometry(100, 50, 680, 540);
  owner.show();
  cHelpDlg help;
  help.InitialiseHelp(&owner, std::string(getenv("TARNBY_SOURCE_DIR")) + "/Help");
  frmOptions options(&owner);
  options.SetHelp([&help] { help.ShowHelp(help::kContext, help::kTopicOptions); });
  options.setWindowModality(Qt::ApplicationModal);
  options.show();
  QApplication::setActiveWindow(&options);
  ASSERT_EQ(QApplication::activeModalWidget(), &options);
  QTest::keyClick(options.Form().txtData, Qt::Key_F1);
  ASSERT_NE(help.Window(), nullptr);
  EXPECT_EQ(help.Window()->CurrentPage(), "options.html");
  EXPECT_TRUE(help.Window()->isVisible());
  EXPECT_TRUE(help.Window()->isWindow());
  // A child of the modal screen is the one window it lets the operator use.
  EXPECT_EQ(help.Window()->parentWidget(), &options);
  // It opened over the window it was asked from (on the screen).
  const QPoint off = help.Window()->frameGeometry().center() - owner.frameGeometry().center();
  EXPECT_LE(off.manhattanLength(), 20) << help.Window()->x() << "," << help.Window()->y();

  options.reject();
  ASSERT_NE(help.Window(), nullptr);
  EXPECT_EQ(help.Window()->parentWidget(), &owner);
  EXPECT_TRUE(help.Window()->isVisible());
}

TEST(MousePointerTest, ReleasingPutsThePointerBack) {
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  {
    clsMousePointer outer;
    outer.SetMousePointer(Qt::WaitCursor);
    {
      clsMousePointer inner;
      EXPECT_EQ(inner.MousePointer(), Qt::WaitCursor);
      inner.SetMousePointer(Qt::ArrowCursor);
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(SplashTest, AKeyOnTheSplashUnloadsIt) {
  Splash splash;
  splash.ProductName = "Tarnby";
  splash.Version = "1.0.0";
  splash.DisplaySplash();
  ASSERT_NE(splash.Window(), nullptr);
  EXPECT_TRUE(splash.Window()->isVisible());
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(splash.Window(), &key);
  EXPECT_EQ(splash.Window(), nullptr);
  // The window goes once its key handler has returned.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace orv::tarnby::test
