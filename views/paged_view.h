// The commands both views answer: page down and up, roll step and the print commands.
#pragma once

#include "app/messages.h"
#include "views/view_printing.h"

inline bool IsPagedViewCommand(int commandId)
{
    return commandId == cmd::ID_PAGE_UP || commandId == cmd::ID_PAGE_DOWN || commandId == cmd::ID_ROLL_STEP
        || CPrintingView::IsPrintCommand(commandId);
}

template <class View> void RunPagedViewCommand(View& view, int commandId)
{
    switch (commandId) {
    case cmd::ID_PAGE_DOWN:
        view.OnPageDown();
        break;
    case cmd::ID_PAGE_UP:
        view.OnPageUp();
        break;
    case cmd::ID_ROLL_STEP:
        view.OnRollStep();
        break;
    default:
        view.OnPrintCommand(commandId);
        break;
    }
}
