// The main window's settings actions: each runs its dialog for one run on the open document.
#include <memory>

#include "editor/Dlg_cfg.h"
#include "editor/Dlg_lay.h"
#include "editor/Dlg_sys.h"
#include "editor/Dlg_var.h"
#include "editor/Oqy3main.h"
#include "editor/dlg_ver.h"

namespace editor {

void TfrmMain::actSystemSetExecute() {
    auto dialog = std::make_unique<TfrmSystemSet>(this);
    dialog->ZorbelCtrl = ZorbelCtrl.get();
    if (dialog->Execute()) Modified = true;
}

// The help settings live in the user's settings, not in the document.
void TfrmMain::actHelpConfigExecute() {
    auto dialog = std::make_unique<TfrmConfig>(this);
    dialog->ZorbelCtrl = ZorbelCtrl.get();
    dialog->Execute();
}

void TfrmMain::actVersionExecute() {
    auto dialog = std::make_unique<TfrmVersion>(this);
    dialog->exec();
}

void TfrmMain::actVariableSetExecute() {
    auto dialog = std::make_unique<TfrmVariableSet>(this);
    dialog->ZorbelCtrl = ZorbelCtrl.get();
    dialog->Execute();
    // Declarations are written as the dialog goes, so any run may have changed the document.
    Modified = true;
}

void TfrmMain::actLayerSetExecute() {
    auto dialog = std::make_unique<TfrmLayerSet>(this);
    dialog->LayerCtrl = ZorbelCtrl->Layers.get();
    dialog->HelpControl = ZorbelCtrl->Help.get();
    if (dialog->Execute()) Modified = true;
}

}  // namespace editor
