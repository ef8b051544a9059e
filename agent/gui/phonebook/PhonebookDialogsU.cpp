/*
 * Holds a pointer, not owned, to the administration window; null until set.
 */
#include "agent/gui/phonebook/PhonebookDialogsU.h"

namespace {
IPhonebookAdminWindow* GWindow = nullptr;
}

IPhonebookAdminWindow* PhonebookAdminWindowInstance() { return GWindow; }
void SetPhonebookAdminWindowInstance(IPhonebookAdminWindow* Window) { GWindow = Window; }
