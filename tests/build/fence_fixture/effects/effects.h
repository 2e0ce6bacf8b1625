// The fixture's own header, which a program file may include.
#pragma once
