#include "app/Startup.h"
#include "meter/StatUnit.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "records/AcceleratorUnit.h"
#include "records/EnginesUnit.h"
#include "records/FavouritesUnit.h"
#include "records/SettingsUnit.h"
#include "shell/InfoUnit.h"
#include "shell/IntroUnit.h"
#include "shell/MAIN.h"
#include "tools/AnalyserUnit.h"
#include "tools/ResolverUnit.h"
#include "tools/SetDNSUnit.h"

using namespace platform;

namespace startup {

// The accelerators, engines, about, organizer, analyser and lookup windows (the last with its
// server window) are made when first opened; what they read from the store is still read here.
// The settings dialog too: the main window's activation reads its options, kept until it is made.
void CreateForms() {
  auto& app = Application();
  app.CreateForm(MainForm);
  app.CreateForm(IntroForm);
  app.CreateForm(StatForm);
  webCaptorForm.ReadStore();
  setDNSForm.ReadStore();  // writes into webCaptorForm's resolver when made: after it
  AnalyserForm.ReadStore();
  app.setFormsCreated();
}

void DestroyForms() {
  Application().destroyForms();
  MainForm = nullptr;
  IntroForm = nullptr;
  SettingsForm.reset();
  AcceleratorForm.reset();
  EnginesForm.reset();
  StatForm = nullptr;
  FavouritesForm.reset();
  webCaptorForm.reset();
  setDNSForm.reset();
  InfoForm.reset();
  AnalyserForm.reset();
}

int Run() {
  auto& app = Application();
  TApplication::setTitle(QStringLiteral("Tarvolini"));
  // A copy running on this store: end at once, silently, before any window exists.
  SingleInstanceLock lock(RegistryStore::instanceLockPath());
  if (!lock.tryAcquire())
    return 0;
  // A store that cannot be used is reported once, before the windows read it.
  const QString problem = RegistryStore::problemText();
  if (!problem.isEmpty())
    MessageBox(MsgKind::Warning, TApplication::Title(), problem);
  CreateForms();
  app.ShowMainForm = false;
  MainForm->setVisible(false);
  const int code = app.Run();
  DestroyForms();
  RegistryStore::close(); // before the lock goes: the next copy finds the file free
  return code;
}

} // namespace startup
