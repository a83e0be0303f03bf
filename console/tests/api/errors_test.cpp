#include <gtest/gtest.h>
#include "api/url.h"
