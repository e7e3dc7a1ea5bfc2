#pragma once
// Reading and writing picture files; the format follows the file name's
// extension.

// Prepares the codecs once at start (allocation limit for large pictures).
void InitImageCodecs();
