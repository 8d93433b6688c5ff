# install rules and packaging; filled in as it lands
