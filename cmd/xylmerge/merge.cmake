# merge units and the xylmerge program
