// Petrelset: converts a TAG board's configuration into the QuickBBS 2.75
// configuration files in the directory it is started from.
#include "converter/converter_driver.h"

int main() { return RunConverter(); }
