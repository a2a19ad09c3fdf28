// The lookup window against a real authoritative server (knot) started on 127.0.0.1.
#include "../dns/KnotServer.cpp"
#include "support/AppFixture.h"

namespace {

std::vector<KnotServer::Zone> zones() {
  return {{"captor.test",
           "$ORIGIN captor.test.\n"
           "$TTL 3600\n"
           "@     SOA  ns1 hostmaster 4294967295 7200 900 1209600 300\n"
           "@     NS   ns1\n"
           "@     MX   65535 mail\n"
           "ns1   A    127.0.0.1\n"
           "mail  A    192.0.2.25\n"
           "txt   TXT  \"hello\"\n"},
          {"2.0.192.in-addr.arpa",
           "$ORIGIN 2.0.192.in-addr.arpa.\n"
           "$TTL 3600\n"
           "@   SOA ns1.captor.test. hostmaster.captor.test. 1 7200 900 1209600 300\n"
           "@   NS  ns1.captor.test.\n"
           "25  PTR mail.captor.test.\n"}};
}

class ResolverKnotTest : public testsupport::AppFixture {
protected:
  // The order matters: the server has to run before its port is handed to the resolver, and
  // DefaultServer is set before createForms because the forms take it up while they are created. A
  // skip or a failed ASSERT here also keeps the test body from running.
  void SetUp() override {
    if (knotdPath().empty())
      GTEST_SKIP() << "knotd is not installed";
    std::string error;
    ASSERT_TRUE(knot.start(&error)) << error;
    TsetDNSForm::DefaultServer = QStringLiteral("127.0.0.1");
    createForms();
    f = webCaptorForm;
    setDNSForm->DNSEdit->setEditText(QStringLiteral("127.0.0.1"));
    setDNSForm->TimeOutEdit->setValue(5);
    f->DnsResolver->Port = knot.port();
  }
  // The answer section's lines (after the heading and its empty line, up to the next empty line).
  QStringList query(const QString& name, int row) {
    f->QueryTypeListBox->setCurrentRow(row);
    f->CaptBox->setEditText(name);
    f->ConnectBtnClick();
    const QStringList lines = f->ReportLines();
    // A report without an answer section comes back whole, so a failed comparison prints what the
    // window really showed.
    if (lines.size() < 3 || lines[0] != "Answer List")
      return lines;
    // For an A answer the next empty line is at index 5, so mid(2, 3) gives the record's three
    // lines. With several records only the first would be returned.
    return lines.mid(2, lines.indexOf(QString(), 2) - 2);
  }
  KnotServer knot{zones()};
  TwebCaptorForm* f = nullptr;
};

TEST_F(ResolverKnotTest, RealAnswersByType) {
  struct Case {
    const char* name;
    int row;
    QStringList answer;
  };
  // Rows count from 0, so row 5 asks for type 6 (SOA). In the PTR case the typed address comes
  // back as 25.2.0.192.in-addr.arpa, which shows that it was reversed for the question.
  const Case cases[] = {
      {"mail.captor.test", 0,
       {"Resource name is :  mail.captor.test", "Type is :  A  Class is :  IN", "IP Address is :  192.0.2.25"}},
      {"captor.test", 5,
       {"Resource name is :  captor.test", "Type is :  SOA  Class is :  IN",
        "Primary Data Src :  ns1.captor.test", "Responsible Mailbox :  hostmaster.captor.test",
        "Serial : 4294967295  Refresh : 7200  Retry : 900", "Expire :  1209600  Minimum : 300"}},
      {"captor.test", 14,
       {"Resource name is :  captor.test", "Type is :  MX  Class is :  IN",
        "MX Priority :  65535  MX Server :  mail.captor.test"}},
      {"txt.captor.test", 15,
       {"Resource name is :  txt.captor.test", "Type is :  TXT  Class is :  IN", "Domain name is :  "}},
      {"192.0.2.25", 11,
       {"Resource name is :  25.2.0.192.in-addr.arpa", "Type is :  PTR  Class is :  IN",
        "Domain name is :  mail.captor.test"}},
  };
  for (const Case& c : cases) {
    // Messages pile up in the fixture; clearing them ties a failure to its own case.
    messages.shown.clear();
    EXPECT_EQ(query(c.name, c.row), c.answer) << c.name << " row " << c.row;
    EXPECT_TRUE(messages.shown.empty()) << c.name;
  }
}

TEST_F(ResolverKnotTest, ANameTheServerDoesNotHaveEndsInTheFailureMessage) {
  query("nowhere.invalid", 0); // refused or not found: a non-zero RCODE
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.shown[0].text.startsWith("WebCaptor failed to get the requested information"));
  EXPECT_TRUE(f->CapturedMemo->toPlainText().isEmpty());
}

} // namespace
