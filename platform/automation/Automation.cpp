#include "platform/automation/Automation.h"
