CREATE TABLE tlbNetDrive (
  netdriveid INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT UNIQUE,
  ndtype INTEGER NOT NULL DEFAULT 0,
  ndusername CHAR(64),
  ndgroupname CHAR(64),
  ndletter CHAR(1),
  ndpath CHAR(512),
  ndcususr INT NOT NULL DEFAULT 0,
  ndcususer CHAR(64),
  ndcuspass CHAR(64),
  ndenabled INTEGER DEFAULT 1,
  nddeleted INTEGER DEFAULT 0
);
CREATE INDEX "indice-nombre-grupo" ON tlbNetDrive (ndgroupname);
CREATE INDEX "indice-nombre-usuario" ON tlbNetDrive (ndusername);
