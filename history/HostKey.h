// The history knows a host by the list's one rule of host identity.
#pragma once

#include "iplist/HostKey.h"
