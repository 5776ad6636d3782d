// The About box: opened by a posted message, so that the menu has closed
// before the modal box appears.

#include "front/psufrontpf.h"

#include "gui/operatorprompt.h"
#include "app/psucommon.h"
#include "front/abouttext.h"

void TPsuFrontpF::aboutmnClick() { winmsg::PostMessage(FrontHandle, FrontMessage, fmAbout, 0); }

void TPsuFrontpF::ShowAboutBox() {
    PromptRequest box;
    box.icon = PromptIcon::Information;
    box.buttons = PromptButtons::Ok;
    box.text = AboutText(CurrentAboutFacts());  // title left empty: the box's default applies
    AskOperator(box);
}
