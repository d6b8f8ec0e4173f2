unsigned short e[] = {};
