#pragma once

class TForm1;
class TForm2;
class TForm3;

// The program's three windows while they exist (null before creation and after destruction).
// Start-up creates them in this order and shutdown destroys them in the reverse one.
extern TForm1* Form1;
extern TForm2* Form2;
extern TForm3* Form3;
