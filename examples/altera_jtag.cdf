/* Chain description for the simulated board: two non-Altera devices with
   10-bit instruction registers, then the EP2C35F672 nearest TDO. */
JedecChain;
	FileRevision(JESD32A);
	DefaultMfr(6E);

	P ActionCode(Ign)
		Device PartName(XILINX_SIM) InstructionReg(10) MfrSpec(OpMask(0));
	P ActionCode(Ign)
		Device PartName(LATTICE_SIM) InstructionReg(10) MfrSpec(OpMask(0));
	P ActionCode(Cfg)
		Device PartName(EP2C35F672) Path("") File("altera_config.sof") MfrSpec(OpMask(1));

ChainEnd;

AlteraBegin;
	ChainType(JTAG);
AlteraEnd;
