// The DNS lookup window against a responder the test runs on 127.0.0.1.
#include "../dns/DnsWire.h"
#include "support/AppFixture.h"
#include "support/FileFaults.h"
#include "support/PlainTextChecks.h"

#include "common/Globals.h"
#include "platform/DateTime.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Answers each datagram with what the script makes of it (nothing for no reply), after an
// optional delay, from the port it listens on.
class LoopbackResponder {
public:
  using Script = std::function<std::optional<std::string>(const std::string& query)>;
  // The address has port 0, so the system picks a free port and getsockname reads it back. The
  // thread starts last because run() needs the socket to be ready.
  explicit LoopbackResponder(Script script, int delayMs = 0) : script_(std::move(script)), delayMs_(delayMs) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  // The thread must have ended before the socket is closed, or it could poll a descriptor that is
  // gone or reused. Once any script or delay is over, it sees stop_ after at most one poll wait of
  // 20 ms.
  ~LoopbackResponder() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  int received() const { return received_.load(); }
  // Returns a copy taken under the lock, because the responder's thread may be adding a query at
  // the same moment.
  std::vector<std::string> queries() const {
    std::lock_guard<std::mutex> g(mutex_);
    return queries_;
  }

private:
  void run() {
    char buf[2048];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short time-out lets the loop look at stop_ again when no datagram comes. A poll error
      // takes the same way round.
      if (::poll(&p, 1, 20) <= 0)
        continue;
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n <= 0)
        continue;
      const std::string query(buf, static_cast<size_t>(n));
      {
        // The lock covers only the append, so a slow script or the delay never blocks queries().
        // The counter goes up after the append: once received() says 1, queries()[0] is there.
        std::lock_guard<std::mutex> g(mutex_);
        queries_.push_back(query);
      }
      ++received_;
      // The script runs on the responder's thread, not the window's, so the scripts here work only
      // from the query they are given.
      const std::optional<std::string> reply = script_(query);
      if (delayMs_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
      if (reply)
        ::sendto(fd_, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }
  Script script_;
  int delayMs_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> received_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> queries_;
  std::thread thread_;
};

// The query's question as sent: its name in dotted form and its type.
struct Question {
  std::string name;
  unsigned type = 0;
  unsigned flags = 0;
};
// Reads a well-formed query: a 12-byte header with the flags in bytes 2 and 3, then labels that
// each start with their length. 4 "host" 4 "test" 0 gives "host.test", and the two bytes after the
// zero are the type, high byte first. Compression pointers are not followed.
Question questionOf(const std::string& q) {
  Question out;
  out.flags = (uint8_t(q[2]) << 8) | uint8_t(q[3]);
  size_t p = 12;
  while (p < q.size() && q[p] != 0) {
    const size_t n = uint8_t(q[p]);
    if (!out.name.empty())
      out.name += '.';
    out.name += q.substr(p + 1, n);
    p += n + 1;
  }
  out.type = (uint8_t(q[p + 1]) << 8) | uint8_t(q[p + 2]);
  return out;
}

// A reply echoing the query's Id and question, with the given RCODE and sections.
std::string reply(const std::string& query, unsigned an, unsigned ns, const std::string& records,
                  unsigned rcode = 0) {
  Wire w;
  // 0x8180 marks a response with recursion desired and available, and the RCODE goes into the low
  // four bits, so 5 gives 0x8185. The additional count is always 0.
  w.raw(query.substr(0, 2)).u16(0x8180 | rcode).u16(1).u16(an).u16(ns).u16(0);
  // Everything after the header is copied as the question, which relies on the query carrying
  // nothing behind its single question.
  w.raw(query.substr(12));
  w.raw(records);
  return w;
}

std::string aRecord(const std::string& owner, const char* rdata4) {
  return Wire().name(owner).rr(1, 1, 300, std::string_view(rdata4, 4));
}

// Tests compare this text character for character with the message shown, so the two must be
// spelled alike.
const QString Failure = QStringLiteral(
    "WebCaptor failed to get the requested information while connectiing to DNServer. Check out the domain name "
    "and try again !");

class ResolverWindowTest : public testsupport::AppFixture {
protected:
  // DefaultServer is set before the forms exist, because creating the setting window already puts
  // it into the lookup window's first panel.
  void SetUp() override {
    TsetDNSForm::DefaultServer = QStringLiteral("127.0.0.1");
    createForms();
    f = webCaptorForm;
  }
  // The clock and ProgramFolder are global and outlive the fixture, so they are reset for the
  // tests that follow.
  void TearDown() override {
    testsupport::AppFixture::TearDown();
    platform::setClock({});
    ProgramFolder.clear();
  }
  // Every query of the test goes to the responder; nothing else is ever contacted.
  void pointAt(const LoopbackResponder& r, int timeoutSeconds = 2) {
    // Only the setting window's fields are filled; OK is not pressed. A query takes the server and
    // time-out from these fields itself, so 2 here becomes a ReceiveTimeout of 2000 ms. The port
    // has no field and is set on the resolver.
    setDNSForm->DNSEdit->setEditText(QStringLiteral("127.0.0.1"));
    setDNSForm->TimeOutEdit->setValue(timeoutSeconds);
    f->DnsResolver->Port = r.port();
  }
  int count(const QString& text) const {
    int n = 0;
    for (const auto& m : messages.shown)
      n += m.text == text;
    return n;
  }
  TwebCaptorForm* f = nullptr;
};

// The record's owner is copied from the question, so the report shows the name in the letter case
// in which it was sent.
LoopbackResponder::Script answerA() {
  return [](const std::string& q) {
    return reply(q, 1, 0, aRecord(questionOf(q).name, "\x0a\x01\x02\x03"));
  };
}

TEST_F(ResolverWindowTest, AnAnswerBecomesTheReportAndTheNameJoinsTheList) {
  LoopbackResponder r(answerA());
  pointAt(r);
  f->CaptBox->setEditText(QStringLiteral("Host.Test"));
  f->ConnectBtnClick();
  ASSERT_EQ(r.received(), 1);
  const Question q = questionOf(r.queries()[0]);
  EXPECT_EQ(q.name, "Host.Test"); // sent as typed
  EXPECT_EQ(q.type, 1u);
  EXPECT_EQ(q.flags & 0x8000, 0u);   // a query
  EXPECT_EQ(q.flags & 0x7800, 0u);   // standard
  EXPECT_NE(q.flags & 0x0100, 0u);   // recursion desired
  EXPECT_EQ(f->ReportLines(), (QStringList{"Answer List", "", "Resource name is :  Host.Test",
                                           "Type is :  A  Class is :  IN", "IP Address is :  10.1.2.3", "",
                                           "", ""}));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(f->StatusBar->panelText(0), "DNS is :  127.0.0.1");
  EXPECT_EQ(f->CaptBox->Items(), QStringList{"Host.Test"});
  EXPECT_FALSE(f->isBusy());
  // The same name in another case is not listed twice.
  f->CaptBox->setEditText(QStringLiteral("host.test"));
  // The list compares names without regard to case and keeps the first spelling, while the field
  // keeps what was typed last.
  f->ConnectBtnClick();
  EXPECT_EQ(f->CaptBox->Items(), QStringList{"Host.Test"});
  EXPECT_EQ(f->CaptBox->currentText(), "host.test");
}

TEST_F(ResolverWindowTest, NamesFromTheReplyAreShownAsPlainText) {
  LoopbackResponder r([](const std::string& q) {
    Wire rec;
    // The names hold markup and an entity. If the memo took them as rich text, the tags would
    // vanish from the lines read back and "&amp;" would turn into "&".
    rec.name("<b>x</b>&amp;.test").rr(2, 1, 60, Wire().name("<i>ns</i>.test"));
    return reply(q, 1, 0, rec);
  });
  pointAt(r);
  f->CaptBox->setEditText(QStringLiteral("a.test"));
  f->QueryTypeListBox->setCurrentRow(1); // NS
  f->ConnectBtnClick();
  const QStringList lines = f->ReportLines();
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[2], "Resource name is :  <b>x</b>&amp;.test");
  EXPECT_EQ(lines[4], "Domain name is :  <i>ns</i>.test");
}

TEST_F(ResolverWindowTest, EmptyFieldQueriesTheDefaultDomainAfterTheMessage) {
  LoopbackResponder r(answerA());
  pointAt(r);
  // -1 means that no message has come yet. The first one stores how many queries had arrived by
  // then, and 0 proves that the user was told before anything was sent.
  int sentBeforeMessage = -1;
  platform::setMessageResponder([&](const platform::MessageRecord& m) {
    if (sentBeforeMessage < 0)
      sentBeforeMessage = r.received();
    // This responder has to record the message itself, because the checks below read
    // messages.shown.
    messages.shown.push_back(m);
    return int(platform::mrOk);
  });
  f->CaptBox->setEditText(QString());
  f->ConnectBtnClick();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Please, enter in a domain name in order to send a query about. The default domain name will be: " +
                TwebCaptorForm::DefaultLookupDomain);
  EXPECT_EQ(sentBeforeMessage, 0);
  ASSERT_EQ(r.received(), 1);
  EXPECT_EQ(QString::fromStdString(questionOf(r.queries()[0]).name), TwebCaptorForm::DefaultLookupDomain);
  // The default domain is only used for the query. The field stays empty and the history takes the
  // empty text as typed, once, even after a second click.
  EXPECT_EQ(f->CaptBox->currentText(), "");
  EXPECT_EQ(f->CaptBox->Items(), QStringList{""});
  f->ConnectBtnClick();
  EXPECT_EQ(f->CaptBox->Items(), QStringList{""});
}

TEST_F(ResolverWindowTest, TypesTheEngineRefusesNeverReachTheNetwork) {
  LoopbackResponder r(answerA());
  pointAt(r);
  f->CaptBox->setEditText(QStringLiteral("a.test"));
  // A row is one less than the list position, so these rows stand for the types 3, 4 and 254. They
  // end in the same message as a failed exchange, and only the responder's count shows that
  // nothing was sent.
  for (int row : {2, 3, 18}) { // MD, MF, MAILA
    messages.shown.clear();
    f->QueryTypeListBox->setCurrentRow(row);
    f->ConnectBtnClick();
    ASSERT_EQ(messages.shown.size(), 1u) << row;
    EXPECT_EQ(messages.shown[0].text, Failure) << row;
    EXPECT_FALSE(f->isBusy());
  }
  EXPECT_EQ(r.received(), 0);
}

TEST_F(ResolverWindowTest, TypeSelectionSetsTheQuestionTypeStatusAndHint) {
  struct Case {
    int row;
    int type;
    QString status;
    QString hint;
  };
  // Row 16 is position 17, the first for which the type is no longer the position: 252. Row 19 is
  // the last and gives 255.
  const Case cases[] = {{16, 252, "AXFR", "Enter Domain Name"},
                        {19, 255, "*", "Enter Domain Name"},
                        {11, 12, "PTR", "Enter IP Address"},
                        {4, 5, "NAME", "Enter Domain Name"}};
  for (const Case& c : cases) {
    f->QueryTypeListBox->setCurrentRow(c.row);
    EXPECT_EQ(f->queryType(), c.type);
    EXPECT_EQ(f->StatusBar->panelText(1), "Selected query is : " + c.status);
    EXPECT_EQ(f->CaptBox->toolTip(), c.hint);
  }
  // The Star type goes out as 255.
  LoopbackResponder r([](const std::string& q) { return reply(q, 0, 0, ""); });
  pointAt(r);
  f->QueryTypeListBox->setCurrentRow(19);
  f->CaptBox->setEditText(QStringLiteral("a.test"));
  f->ConnectBtnClick();
  ASSERT_EQ(r.received(), 1);
  EXPECT_EQ(questionOf(r.queries()[0]).type, 255u);
  // A successful reply without records leaves only the two spacers and shows no failure message.
  EXPECT_EQ(f->ReportLines(), (QStringList{"", ""}));
}

TEST_F(ResolverWindowTest, CreationStateAndStatus) {
  EXPECT_EQ(f->queryType(), 1);
  EXPECT_EQ(f->QueryTypeListBox->currentRow(), 0);
  // Sixteen types whose code is their position, and the four from 252 to 255.
  EXPECT_EQ(f->QueryTypeListBox->count(), 20);
  EXPECT_EQ(f->StatusBar->panelText(1), "Selected query is : A");
  EXPECT_EQ(f->CaptBox->toolTip(), "Enter Domain Name");
  // The setting window's creation replaced the lookup window's first panel.
  EXPECT_EQ(f->StatusBar->panelText(0), "DNS = 127.0.0.1");
  EXPECT_EQ(f->DnsResolver->Port, 53);
  EXPECT_EQ(f->Caption(), "Duz Uzezur");
  EXPECT_TRUE(f->IPCaptCheckBox->Checked());
  EXPECT_TRUE(f->AutoRefreshCheckBox->Checked());
  EXPECT_EQ(f->pos(), QPoint(196, 133));
  const QSize s = f->sizeHint();
  EXPECT_GE(s.width(), 350);
  EXPECT_GE(s.height(), 356);
}

TEST_F(ResolverWindowTest, AClickDuringTheWaitChangesNothing) {
  LoopbackResponder r(answerA(), 700);
  pointAt(r);
  f->CaptBox->setEditText(QStringLiteral("slow.test"));
  bool ranDuringWait = false;
  // ConnectBtnClick keeps events running while it waits, so this timer fires at 150 ms, well
  // before the reply at 700 ms. The inner click must return at once because a query is in
  // progress.
  QTimer::singleShot(150, [&] {
    // Recorded so that the test cannot pass when the timer happens to fire outside the wait.
    ranDuringWait = f->isBusy();
    f->CaptBox->setEditText(QStringLiteral("other.test"));
    f->ConnectBtnClick();
    f->CaptBox->setEditText(QStringLiteral("slow.test"));
  });
  f->ConnectBtnClick();
  EXPECT_TRUE(ranDuringWait);
  // A second query would have made this 2 and brought other.test into the history.
  EXPECT_EQ(r.received(), 1);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(f->CaptBox->Items(), QStringList{"slow.test"});
  EXPECT_EQ(f->ReportLines().size(), 8);
  EXPECT_FALSE(f->isBusy());
}

TEST_F(ResolverWindowTest, ConfirmingTheSettingDuringAWaitAppliesFromTheNextQuery) {
  LoopbackResponder r(answerA(), 500);
  pointAt(r, 2);
  f->CaptBox->setEditText(QStringLiteral("a.test"));
  // At 150 ms the query is out and its reply is due at 500 ms. Changing the server now must not
  // make the resolver drop the answer from the old one.
  QTimer::singleShot(150, [&] {
    setDNSForm->DNSEdit->setEditText(QStringLiteral("127.0.0.2"));
    setDNSForm->TimeOutEdit->setValue(7);
    setDNSForm->OKBtnClick(); // clears the results while the exchange waits
  });
  f->ConnectBtnClick();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(f->ReportLines().size(), 8); // the reply still decoded into the lists
  // The resolver already holds the new values after OK, with 7 seconds stored as 7000 ms, although
  // the running exchange finished under the old ones.
  EXPECT_EQ(f->DnsResolver->Host, "127.0.0.2");
  EXPECT_EQ(f->DnsResolver->ReceiveTimeout, 7000);
  EXPECT_EQ(f->StatusBar->panelText(0), "DNS = 127.0.0.2");
}

TEST_F(ResolverWindowTest, TheSettingWindowOpenedDuringAWaitLeavesTheTimeOutAlone) {
  LoopbackResponder silent([](const std::string&) { return std::nullopt; });
  pointAt(silent, 2);
  f->CaptBox->setEditText(QStringLiteral("quiet.test"));
  bool openedModally = false;
  QTimer::singleShot(150, [&] {
    // During a wait the button must show the window and return without a nested modal loop. Such a
    // loop would hold up the query's time-out until the window closed, and the next line would run
    // only after that.
    QTest::mouseClick(f->BitBtn5, Qt::LeftButton);
    openedModally = setDNSForm->isVisible() && QApplication::activeModalWidget() == setDNSForm;
  });
  // Never hang: a wait held by the window would end only when it closes.
  QTimer closer;
  // 6 seconds is well beyond the query's 2, so this fires only when the wait is stuck, and the
  // test then fails instead of hanging.
  closer.setSingleShot(true);
  QObject::connect(&closer, &QTimer::timeout, [] { setDNSForm->setModalResult(platform::mrCancel); });
  closer.start(6000);
  f->ConnectBtnClick();
  closer.stop();
  // The query ended at its time-out while the window was still open.
  EXPECT_TRUE(openedModally);
  EXPECT_TRUE(setDNSForm->isVisible());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, Failure);
  EXPECT_FALSE(f->isBusy());
  // It is confirmed and closed as ever, and the next showing is modal again.
  setDNSForm->DNSEdit->setEditText(QStringLiteral("127.0.0.5"));
  // Although no modal loop is running, OK still has to hide the window, apply the server and leave
  // mrOk as the result.
  QTest::mouseClick(setDNSForm->OKBtn, Qt::LeftButton);
  EXPECT_FALSE(setDNSForm->isVisible());
  EXPECT_FALSE(setDNSForm->isShowingModal());
  EXPECT_EQ(f->DnsResolver->Host, "127.0.0.5");
  EXPECT_EQ(setDNSForm->ModalResult(), platform::mrOk);
  bool modalAgain = false;
  // Outside a wait BitBtn5Click blocks until the window closes, so the timer has to be set first.
  // It looks at the state from inside the modal loop and then cancels, which lets the call return.
  QTimer::singleShot(50, [&] {
    modalAgain = setDNSForm->isShowingModal() && QApplication::activeModalWidget() == setDNSForm;
    setDNSForm->setModalResult(platform::mrCancel);
  });
  f->BitBtn5Click();
  EXPECT_TRUE(modalAgain);
  EXPECT_FALSE(setDNSForm->isVisible());
}

TEST_F(ResolverWindowTest, AFailedQueryAndAutoRefresh) {
  LoopbackResponder ok(answerA());
  // RCODE 5 means that the server refused the query.
  LoopbackResponder refusing([](const std::string& q) { return reply(q, 0, 0, "", 5); });
  f->CaptBox->setEditText(QStringLiteral("a.test"));
  pointAt(ok);
  f->ConnectBtnClick();
  const QStringList report = f->ReportLines();
  ASSERT_EQ(report.size(), 8);

  // With auto refresh off a failed query leaves the former report standing; with it on, the report
  // is cleared even though nothing replaces it.
  f->AutoRefreshCheckBox->setChecked(false);
  pointAt(refusing);
  f->ConnectBtnClick();
  EXPECT_EQ(count(Failure), 1);
  EXPECT_EQ(f->ReportLines(), QStringList(report) << "");
  EXPECT_FALSE(f->isBusy());

  f->AutoRefreshCheckBox->setChecked(true);
  f->ConnectBtnClick();
  EXPECT_EQ(count(Failure), 2);
  EXPECT_TRUE(f->CapturedMemo->toPlainText().isEmpty());
  EXPECT_EQ(f->CaptBox->Items(), QStringList{"a.test"});
}

TEST_F(ResolverWindowTest, NoReplyEndsInTheFailureMessage) {
  LoopbackResponder silent([](const std::string&) { return std::nullopt; });
  pointAt(silent, 2);
  f->CaptBox->setEditText(QStringLiteral("quiet.test"));
  f->ConnectBtnClick();
  // One datagram in the whole 2 seconds: the query is not sent again while it waits.
  EXPECT_EQ(silent.received(), 1);
  EXPECT_EQ(f->DnsResolver->ReceiveTimeout, 2000);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, Failure);
  EXPECT_EQ(f->CaptBox->Items(), QStringList{"quiet.test"});
}

TEST_F(ResolverWindowTest, ClearingTheHistoryKeepsTheText) {
  LoopbackResponder r(answerA());
  pointAt(r);
  f->CaptBox->setEditText(QStringLiteral("a.test"));
  f->ConnectBtnClick();
  // This button empties only the drop-down list. The next query can then enter the same name
  // again, since nothing is left for it to repeat.
  f->SpeedButton3Click();
  EXPECT_TRUE(f->CaptBox->Items().isEmpty());
  EXPECT_EQ(f->CaptBox->currentText(), "a.test");
  f->ConnectBtnClick();
  EXPECT_EQ(f->CaptBox->Items(), QStringList{"a.test"});
  f->SpeedButton2Click();
  EXPECT_TRUE(f->CapturedMemo->toPlainText().isEmpty());
}

TEST_F(ResolverWindowTest, TheResolveButtonsHintFollowsTheField) {
  // The hint is worked out when the mouse moves over the button, not when the text changes.
  // sendEvent delivers the move before it returns, so the hint can be read right after.
  auto move = [&] {
    QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f->ConnectBtn, &e);
  };
  EXPECT_EQ(f->ConnectBtn->toolTip(), "Resolve");
  f->CaptBox->setEditText(QStringLiteral("a.test"));
  move();
  EXPECT_EQ(f->ConnectBtn->toolTip(), "Resolve \"a.test\"");
  f->CaptBox->setEditText(QString());
  move();
  EXPECT_EQ(f->ConnectBtn->toolTip(), "Enter a Domain name or IP address in the left field");
}

TEST_F(ResolverWindowTest, TheResolveHintShowsTheTypedNameLiterallyWithinTheScreen) {
  f->Show();
  testsupport::expectHintsShowEnteredTextsLiterally(
      f->CaptBox->lineEdit(), f->ConnectBtn, [](const QString& t) { return QStringLiteral("Resolve \"") + t + u'"'; },
      platform::kHintChars);
}

TEST_F(ResolverWindowTest, DefaultThenCloseBoxStillQueriesTheDefaultServer) {
  LoopbackResponder r(answerA());
  // Only the port is set here, not the fields as in pointAt, because the server and the time-out
  // have to come from the default button.
  f->DnsResolver->Port = r.port();
  setDNSForm->DNSEdit->setEditText(QStringLiteral("192.0.2.1")); // never contacted: replaced below
  const QString panel = f->StatusBar->panelText(0);
  setDNSForm->defaultDNSBtnClick();
  setDNSForm->Close();
  EXPECT_EQ(f->StatusBar->panelText(0), panel);
  EXPECT_EQ(f->Caption(), "Duz Uzezur");
  f->CaptBox->setEditText(QStringLiteral("a.test"));
  f->ConnectBtnClick();
  EXPECT_EQ(r.received(), 1);
  EXPECT_EQ(f->DnsResolver->Host, "127.0.0.1");
  EXPECT_EQ(f->DnsResolver->ReceiveTimeout, 30000);
}

class ResolverCaptureTest : public ResolverWindowTest {
protected:
  void SetUp() override {
    ResolverWindowTest::SetUp();
    // A fixed time makes the file name predictable: 7 March 2026, 9:05:04 gives "March 07 2026
    // 09-05-04.txt". It also gives two saves in one test the same name.
    platform::setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)); });
    ProgramFolder = folder.path() + u'/';
  }
  QString captures() const { return folder.filePath(QStringLiteral("Captures")); }
  QString expectedFile() const { return captures() + QStringLiteral("/March 07 2026 09-05-04.txt"); }
  // Fills the memo directly, so the capture tests need no query. Each line ends with a line break,
  // as the saved paragraphs are counted by line.
  void report(const QStringList& lines) {
    f->SpeedButton2Click();
    for (const QString& l : lines)
      f->CapturedMemo->insertPlainText(l + u'\n');
  }
  QTemporaryDir folder;
};

TEST_F(ResolverCaptureTest, SavesTheReportAsRtfAndASecondSaveReplacesIt) {
  report({"Answer List", "", "Resource name is :  {a}\\b"});
  f->SpeedButton1Click();
  // Saving leaves this date format set for the whole program, and the date in the file name
  // follows it.
  EXPECT_EQ(platform::ShortDateFormat(), "mmmm dd yyyy");
  QFile file(expectedFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << expectedFile().toStdString();
  const QByteArray first = file.readAll();
  file.close();
  EXPECT_EQ(first, dnsreport::CaptureRtf({"Answer List", "", "Resource name is :  {a}\\b"}, "MS Sans Serif", 8));
  // Braces and backslashes of the text are escaped and the line ends with \par. A "{a}" written
  // raw would open a group and disappear in a reader.
  EXPECT_TRUE(first.contains("\\{a\\}\\\\b\\par"));

  report({"second"});
  f->SpeedButton1Click();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The second report is shorter than the first, so comparing the whole file also shows that
  // nothing of the old text is left at its end.
  EXPECT_EQ(file.readAll(), dnsreport::CaptureRtf({"second"}, "MS Sans Serif", 8));
  EXPECT_EQ(QDir(captures()).entryList(QDir::Files), QStringList{"March 07 2026 09-05-04.txt"});
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ResolverCaptureTest, AnIndependentReaderReadsTheSavedCaptureWhole) {
  LoopbackResponder r([](const std::string& q) {
    Wire rec;
    // The target holds braces and a backslash, so an outside RTF reader has to undo the same
    // escapes as the test's own reader.
    rec.name(questionOf(q).name).rr(5, 1, 60, Wire().name("{x}\\y.fgroup.test")); // CNAME
    return reply(q, 1, 0, rec);
  });
  pointAt(r);
  f->CaptBox->setEditText(QString::fromUtf8("\xc3\xa9t\xc3\xa9.fgroup.test"));
  f->ConnectBtnClick();
  const QStringList lines = f->ReportLines();
  ASSERT_TRUE(lines.contains(QString::fromUtf8("Resource name is :  \xc3\xa9t\xc3\xa9.fgroup.test"))) << lines.join('|').toStdString();
  ASSERT_TRUE(lines.contains("Domain name is :  {x}\\y.fgroup.test")) << lines.join('|').toStdString();
  f->SpeedButton1->click();
  ASSERT_TRUE(messages.shown.empty());

  QProcess unrtf; // installed by scripts/setup.sh
  unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), expectedFile()});
  // Also false when the program could not be started, so a missing unrtf fails here with its error
  // text.
  ASSERT_TRUE(unrtf.waitForFinished(20000)) << "unrtf did not run: " << unrtf.errorString().toStdString();
  ASSERT_EQ(unrtf.exitCode(), 0);
  // Its text output: a few "###" lines, a rule, then the text in the document's code page.
  const QByteArray out = unrtf.readAllStandardOutput();
  const qsizetype body = out.indexOf("-----------------\n");
  ASSERT_GE(body, 0) << out.toStdString();
  // The reader folds runs of blanks into one.
  QString expected = lines.join(u'\n') + u'\n';
  expected.replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
  // 18 is the length of the rule with its line break, so the comparison starts at the first line
  // of text. The accented letters come out as single Latin-1 bytes.
  EXPECT_EQ(QString::fromLatin1(out.mid(body + 18)).toStdString(), expected.toStdString());
}

TEST_F(ResolverCaptureTest, AnEmptyReportCreatesNothing) {
  f->SpeedButton1Click();
  // The folder is made only when there is something to save.
  EXPECT_FALSE(QFileInfo::exists(captures()));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ResolverCaptureTest, AFileThatCannotBeCreatedShowsTheFileError) {
  // A folder of the same name blocks the file even for a user whom permissions do not stop.
  ASSERT_TRUE(QDir().mkpath(expectedFile())); // a folder where the file would go
  report({"line"});
  // The handler is called directly here, so platform::guarded takes the place of the button's
  // event handling and the error ends up among the shown messages. The tests that press the button
  // need no such wrapper.
  platform::guarded([&] { f->SpeedButton1Click(); });
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0].toStdString(),
            platform::ErrorBoxText("Cannot create file " + expectedFile()).toStdString());
  // A failed save leaves the report in the window, so it can be saved again.
  EXPECT_EQ(f->ReportLines(), QStringList{"line"});
}

class ResolverCaptureFolderTest : public ResolverCaptureTest {
protected:
  void SetUp() override {
    ResolverCaptureTest::SetUp();
    savedDataHome = qgetenv("XDG_DATA_HOME");
    // The fallback folder is looked up through this variable, so pointing it at a temporary folder
    // keeps the test out of the real user's data. TearDown puts the saved value back.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
  }
  void TearDown() override {
    qputenv("XDG_DATA_HOME", savedDataHome);
    ResolverCaptureTest::TearDown();
  }
  QString inDataFolder() const {
    return dataHome.filePath(QStringLiteral("Tarvolini/Captures/March 07 2026 09-05-04.txt"));
  }
  QTemporaryDir dataHome;
  QByteArray savedDataHome;
};

TEST_F(ResolverCaptureFolderTest, AProgramFolderThatCannotBeWrittenSendsTheCaptureToTheUsersDataFolder) {
  if (!testsupport::makeReadOnly(folder.path()))
    GTEST_SKIP() << "this process cannot make a folder read-only";
  report({"line"});
  f->SpeedButton1->click();
  // Done before the checks, since a failed ASSERT would leave the test at once and the temporary
  // folder could not be removed while read-only.
  testsupport::undoReadOnly(folder.path());
  EXPECT_TRUE(messages.shown.empty());
  QFile file(inDataFolder());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << inDataFolder().toStdString();
  EXPECT_EQ(file.readAll(), dnsreport::CaptureRtf({"line"}, "MS Sans Serif", 8));
  EXPECT_FALSE(QFileInfo::exists(expectedFile()));
}

TEST_F(ResolverCaptureFolderTest, AFileNamedCapturesBesideTheProgramIsTheFileError) {
  {
    // The inner block closes the file, so its text is on disk before the save runs.
    QFile blocker(captures());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
  }
  report({"line"});
  f->SpeedButton1->click();
  // The fallback is for a program folder that cannot be written. This one can be, only the name is
  // taken, so the user gets the error and the file in the way keeps its content.
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0].toStdString(),
            platform::ErrorBoxText("Cannot create file " + expectedFile()).toStdString());
  EXPECT_FALSE(QFileInfo::exists(inDataFolder())) << "no silent fallback";
  QFile blocker(captures());
  ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
  EXPECT_EQ(blocker.readAll(), "not a folder");
}

TEST_F(ResolverWindowTest, PositionAndAutoRefreshAreStoredAtTheEnd) {
  f->move(321, 123);
  f->AutoRefreshCheckBox->setChecked(false);
  // Destroying the forms writes the values, and f no longer points to a window afterwards, so the
  // checks read only the registry.
  startup::DestroyForms();
  platform::TRegistry reg;
  // With false the key is not created, so opening it succeeds only if the forms have stored
  // something.
  ASSERT_TRUE(reg.OpenKey(keys::Setup, false));
  EXPECT_EQ(reg.ReadInteger("CaptLeft"), 321);
  EXPECT_EQ(reg.ReadInteger("CaptTop"), 123);
  // The flag is stored as an integer, and ReadBool reads it back from that.
  EXPECT_EQ(reg.GetDataType("CaptRef"), platform::TRegDataType::rdInteger);
  EXPECT_FALSE(reg.ReadBool("CaptRef"));
}

// Kept apart from ResolverWindowTest, whose SetUp creates the forms before a test could store any
// values for them to read.
class ResolverStoredTest : public testsupport::AppFixture {};

TEST_F(ResolverStoredTest, CreationReadsThePositionAndAutoRefresh) {
  {
    // The block closes the registry object before the forms read the key. The values differ from
    // the defaults, 196, 133 and checked, so a form that ignored them would be noticed.
    platform::TRegistry reg;
    reg.OpenKey(keys::Setup, true);
    reg.WriteInteger("CaptLeft", 250);
    reg.WriteInteger("CaptTop", 90);
    reg.WriteBool("CaptRef", false);
  }
  TsetDNSForm::DefaultServer = QStringLiteral("127.0.0.1");
  createForms();
  EXPECT_EQ(webCaptorForm->pos(), QPoint(250, 90));
  EXPECT_FALSE(webCaptorForm->AutoRefreshCheckBox->Checked());
}

} // namespace
