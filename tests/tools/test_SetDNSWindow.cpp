// The DNS server setting window: stored servers, OK, Default and the time-out. Nothing here
// sends a query.
#include "support/AppFixture.h"

#include "common/Globals.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Drives the window in three stages: start() puts servers in the registry and creates the forms, a
// test then edits fields or presses buttons on s, and the outcome is read back from the lookup
// window w, whose resolver, status bar and caption receive the applied settings. Registry contents
// have to be in place before start() creates the forms, because the list is loaded at that point.
// The last two tests open s modally through w, so their input comes from timers that run inside
// the modal loop.
class SetDNSTest : public testsupport::AppFixture {
protected:
  void start(const std::vector<std::pair<QString, QString>>& stored = {}, bool withKey = false) {
    if (withKey || !stored.empty()) {
      platform::TRegistry reg;
      reg.OpenKey(keys::WC, true);
      for (const auto& [name, data] : stored)
        reg.WriteString(name, data);
    }
    // Has to be set before createForms(), since creation already applies this server when none is
    // stored.
    TsetDNSForm::DefaultServer = QStringLiteral("127.0.0.1");
    createForms();
    s = setDNSForm;
    w = webCaptorForm;
  }
  TsetDNSForm* s = nullptr;
  TwebCaptorForm* w = nullptr;
};

TEST_F(SetDNSTest, WithoutStoredServersTheDefaultIsApplied) {
  start();
  EXPECT_EQ(s->DNSEdit->currentText(), "127.0.0.1");
  // Creation leaves 10 seconds here, while an OK on an empty field later gives 30.
  EXPECT_EQ(s->TimeOutEdit->value(), 10);
  EXPECT_EQ(s->Label1->text(), "Time out : 10000 msec");
  EXPECT_EQ(w->StatusBar->panelText(0), "DNS = 127.0.0.1");
  EXPECT_EQ(w->DnsResolver->Host, "127.0.0.1");
  EXPECT_EQ(w->DnsResolver->ReceiveTimeout, 10000);
  EXPECT_EQ(w->Caption(), "Duz Uzezur"); // the IP watcher has not run yet
  EXPECT_EQ(s->Caption(), "D.N.Server setting");
  EXPECT_FALSE(s->isVisible());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SetDNSTest, TheStoredServerThatSortsLastIsSelected) {
  start({{"a", "10.0.0.1"}, {"b", "9.9.9.9"}, {"c", "192.168.1.1"}, {"d", "10.0.0.1"}});
  EXPECT_EQ(s->DNSEdit->Items(), (QStringList{"10.0.0.1", "10.0.0.1", "192.168.1.1", "9.9.9.9"}));
  EXPECT_EQ(s->DNSEdit->currentText(), "9.9.9.9");
  EXPECT_EQ(w->DnsResolver->Host, "9.9.9.9");
  EXPECT_EQ(w->StatusBar->panelText(0), "DNS = 9.9.9.9");
}

// Values are read in name order, so "first" is listed, "second" raises the error and "third" is
// never reached. The key is filled here because start() can only write strings.
TEST_F(SetDNSTest, ANonTextValueStopsTheLoading) {
  {
    platform::TRegistry reg;
    reg.OpenKey(keys::WC, true);
    reg.WriteString("first", "10.0.0.1");
    reg.WriteInteger("second", 5);
    reg.WriteString("third", "9.9.9.9");
  }
  start();
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0].toStdString(), platform::ErrorBoxText("Invalid data type for 'second'").toStdString());
  EXPECT_EQ(s->DNSEdit->Items(), QStringList{"10.0.0.1"});
  EXPECT_EQ(s->DNSEdit->currentText(), "127.0.0.1"); // nothing selected
  EXPECT_EQ(w->StatusBar->panelText(0), "Current DNS is :  "); // the creation's OK did not run
}

TEST_F(SetDNSTest, OKWithAnEmptyFieldAppliesTheDefault) {
  start();
  // Any value other than 30 will do; it shows that the default replaces the time-out as well as
  // the server.
  s->TimeOutEdit->setValue(5);
  s->DNSEdit->setEditText(QString());
  s->OKBtnClick();
  EXPECT_EQ(s->DNSEdit->currentText(), "127.0.0.1");
  EXPECT_EQ(s->TimeOutEdit->value(), 30);
  EXPECT_EQ(s->Label1->text(), "Time out : 30000 msec");
  EXPECT_EQ(w->DnsResolver->Host, "127.0.0.1");
  EXPECT_EQ(w->DnsResolver->ReceiveTimeout, 30000);
}

TEST_F(SetDNSTest, TheTimeOutStaysBetweenTwoAndThirtyFiveSeconds) {
  start();
  // Pairs of value set and value kept: 1 is raised to 2 and 99 lowered to 35, while both limits
  // and 17 pass unchanged. The label follows the kept value, so 99 reads 35000 msec.
  const std::pair<int, int> cases[] = {{1, 2}, {2, 2}, {35, 35}, {99, 35}, {17, 17}};
  for (auto [set, expected] : cases) {
    s->TimeOutEdit->setValue(set);
    EXPECT_EQ(s->TimeOutEdit->value(), expected);
    EXPECT_EQ(s->Label1->text(), QString("Time out : %1 msec").arg(expected * 1000));
  }
}

TEST_F(SetDNSTest, OKSetsTheCaptionOnlyWhenOnLine) {
  start();
  s->OKBtnClick();
  EXPECT_EQ(w->Caption(), "Duz Uzezur");
  onlineAddress = QStringLiteral("192.0.2.5"); // injected: nothing is sent
  // The address must be injected before this check, and the check must precede the next OK, which
  // then has an address for the caption.
  MainForm->IPWatcher->ForceCheck();
  s->DNSEdit->setEditText(QStringLiteral("127.0.0.2"));
  s->OKBtnClick();
  EXPECT_EQ(w->Caption(), "Duz Uzezur (Local IP is : 192.0.2.5)");
  EXPECT_EQ(w->StatusBar->panelText(0), "DNS = 127.0.0.2");
}

TEST_F(SetDNSTest, ConfirmedServersJoinTheListForTheRunOnly) {
  start({{"x", "dns.local"}});
  // Differs from the stored name only in case, so OK adds no second entry.
  s->DNSEdit->setEditText(QStringLiteral("DNS.LOCAL"));
  s->OKBtnClick();
  EXPECT_EQ(s->DNSEdit->Items(), QStringList{"dns.local"});
  s->DNSEdit->setEditText(QStringLiteral("10.9.9.9"));
  s->OKBtnClick();
  EXPECT_EQ(s->DNSEdit->Items(), (QStringList{"10.9.9.9", "dns.local"}));
  EXPECT_EQ(s->DNSEdit->currentText(), "10.9.9.9");

  // Empties the list but leaves the typed text, which the following OK puts back as the sole
  // entry.
  s->SpeedButton1Click();
  EXPECT_TRUE(s->DNSEdit->Items().isEmpty());
  EXPECT_EQ(s->DNSEdit->currentText(), "10.9.9.9");
  s->OKBtnClick();
  EXPECT_EQ(s->DNSEdit->Items(), QStringList{"10.9.9.9"});

  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::WC, false));
  EXPECT_EQ(reg.GetValueNames(), QStringList{"x"});
}

TEST_F(SetDNSTest, TheLookupWindowShowsItModallyAtItsRightEdge) {
  start();
  w->move(10, 133); // room at its right on the test screen
  w->Show();
  // Confirmed by the OK button, and by Return typed in the field.
  const std::function<void()> confirms[] = {
      [&] { s->OKBtn->click(); },
      [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(s->DNSEdit->lineEdit(), &press);
      },
  };
  int round = 0;
  for (const auto& confirm : confirms) {
    const QString server = QStringLiteral("127.0.0.%1").arg(++round + 2);
    QPoint placed;
    bool modal = false;
    // Queued before BitBtn5Click(), which does not return until the window closes.
    QTimer::singleShot(50, [&] {
      placed = s->pos();
      modal = s->isShowingModal();
      s->DNSEdit->setEditText(server);
      confirm();
      // If the confirmation fails, this ends the modal run with mrCancel, and the mrOk check below
      // reports it.
      QTimer::singleShot(500, [&] { s->setModalResult(platform::mrCancel); }); // never hang
    });
    w->BitBtn5Click();
    EXPECT_TRUE(modal) << round;
    EXPECT_EQ(placed, QPoint(w->x() + w->frameGeometry().width(), w->y())) << round;
    EXPECT_FALSE(s->isVisible()) << round;
    EXPECT_EQ(w->DnsResolver->Host, server.toStdString()) << round;
    EXPECT_EQ(s->ModalResult(), platform::mrOk) << round;
    // Outlasts the 500 ms cancel timer, which could otherwise fire during the next round.
    testsupport::processFor(600);
  }
}

TEST_F(SetDNSTest, ReturnPressesOkOrTheFocusedButtonAndEscapeDoesNothing) {
  start();
  struct Case {
    const char* name;
    QWidget* focus;
    Qt::Key key;
    bool applied; // OK ran and closed the window
    const char* field;
    // Stays 0 where OK does not run, as it is then not compared.
    int timeOut; // applied, in ms
  };
  // The field is emptied first and typed into when it has the focus; the track bar is at 12.
  const Case cases[] = {
      {"field, Return", s->DNSEdit, Qt::Key_Return, true, "127.0.0.9", 12000},
      {"track bar, Return", s->TimeOutEdit, Qt::Key_Return, true, "127.0.0.1", 30000}, // OK ran Default
      {"Default focused, Return", s->defaultDNSBtn, Qt::Key_Return, false, "127.0.0.1", 0},
      {"field, Escape", s->DNSEdit, Qt::Key_Escape, false, "127.0.0.9", 0},
  };
  for (const Case& c : cases) {
    w->Show();
    testsupport::waitFor([&] { return QApplication::activeWindow() == w; }, 2000);
    bool focused = false, open = false;
    QString field;
    QTimer::singleShot(0, [&] {
      testsupport::waitFor([&] { return QApplication::activeWindow() == s; }, 2000);
      c.focus->setFocus();
      // The combo box may hand its focus to its inner line edit, so either one counts.
      focused = QApplication::focusWidget() == c.focus || QApplication::focusWidget() == s->DNSEdit->lineEdit();
      s->DNSEdit->setEditText(QString());
      if (c.focus == s->DNSEdit)
        QTest::keyClicks(s->DNSEdit->lineEdit(), "127.0.0.9");
      // 12 is neither the 10 of creation nor the 30 of the default, so 12000 can only come from
      // this setting.
      s->TimeOutEdit->setValue(12);
      QTest::keyClick(QApplication::focusWidget(), c.key);
      testsupport::processFor(50);
      // Read before the cancel below, which would itself make the result non-zero.
      open = s->ModalResult() == 0; // the modal run ends once this returns
      field = s->DNSEdit->currentText();
      if (open)
        s->setModalResult(platform::mrCancel);
    });
    w->BitBtn5Click();
    ASSERT_TRUE(focused) << c.name;
    EXPECT_EQ(open, !c.applied) << c.name;
    EXPECT_EQ(field, c.field) << c.name;
    if (c.applied) {
      EXPECT_EQ(w->DnsResolver->Host, c.field) << c.name;
      EXPECT_EQ(w->DnsResolver->ReceiveTimeout, c.timeOut) << c.name;
    }
  }
}

} // namespace
