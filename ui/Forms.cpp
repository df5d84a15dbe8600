/*
 * Provides the storage for the window pointers that start-up fills in.
 */
#include "Forms.h"

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
