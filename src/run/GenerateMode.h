// What a run makes: a list shown in the window, a file, or SQL (text or a database).
#pragma once

enum TGenerateMode { gmList, gmFile, gmSQL };
