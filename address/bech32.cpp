#include "address/bech32.h"
