#include "platform/account.h"

#include <unistd.h>

unsigned long CurrentUserId() { return static_cast<unsigned long>(geteuid()); }
