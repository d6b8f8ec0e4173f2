unsigned short	e[]={
};
