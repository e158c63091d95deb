-- The demo solution "Sales": contacts and the invoices sent to them.
--
-- SQL statements in the host's dialect, plus directives for what SQL cannot say
-- (FILE, OCCURRENCE, CALCULATION, LAYOUT, WINDOW). One item per ";".

FILE "Sales";

CREATE TABLE "Contacts" (
  "Name" varchar,
  "City" varchar,
  "Born" date,
  "Credit" numeric,
  "CallAt" time,
  "Created" timestamp,
  "Photo" longvarbinary,
  "SearchText" varchar global
);
CALCULATION "Contacts"."Label" varchar AS "Name" + ' (' + "City" + ')';

CREATE TABLE "Invoices" (
  "Number" varchar,
  "ContactID" numeric,
  "Issued" date,
  "Due" timestamp,
  "Amount" numeric,
  "Paid" numeric,
  "Scan" longvarbinary,
  "TaxRate" numeric global
);
CALCULATION "Invoices"."Balance" numeric AS "Amount" - coalesce("Paid", 0);

-- The invoices' customers, seen through a second occurrence of Contacts.
OCCURRENCE "Clients" OF "Contacts";

LAYOUT "Contact Details" ON "Contacts" FIELDS "Name", "City", "Born", "Credit", "Photo", "Label";
LAYOUT "Invoice List" ON "Invoices" FIELDS "Number", "Issued", "Amount", "Balance", "Clients::Name";

INSERT INTO "Contacts" ("Name", "City", "Born", "Credit", "CallAt", "Created")
  VALUES ('Ann Archer', 'Boston', DATE '1980-04-12', 1500, TIME '09:30:00', TIMESTAMP '2023-01-05 10:15:00');
INSERT INTO "Contacts" ("Name", "City", "Born", "Credit", "CallAt", "Created")
  VALUES ('Bob Baker', 'Chicago', DATE '1975-11-30', 250.5, TIME '14:00:00', TIMESTAMP '2023-02-11 16:40:00');
INSERT INTO "Contacts" ("Name", "City", "Born", "Credit", "CallAt", "Created")
  VALUES ('Cleo O''Brien', 'Dublin', DATE '1992-07-01', 0, TIME '11:15:30', TIMESTAMP '2023-03-20 08:05:00');
INSERT INTO "Contacts" ("Name", "City", "Born", "Credit", "CallAt", "Created")
  VALUES ('dana dale', 'Boston', DATE '2001-01-15', 75, TIME '17:45:00', TIMESTAMP '2023-04-02 12:00:00');

INSERT INTO "Invoices" ("Number", "ContactID", "Issued", "Due", "Amount", "Paid")
  VALUES ('INV-1001', 1, DATE '2024-01-10', TIMESTAMP '2024-02-10 17:00:00', 1200, 1200);
INSERT INTO "Invoices" ("Number", "ContactID", "Issued", "Due", "Amount", "Paid")
  VALUES ('INV-1002', 2, DATE '2024-01-22', TIMESTAMP '2024-02-22 17:00:00', 480.75, 200);
INSERT INTO "Invoices" ("Number", "ContactID", "Issued", "Due", "Amount")
  VALUES ('INV-1003', 1, DATE '2024-03-05', TIMESTAMP '2024-04-05 17:00:00', 99.9);

UPDATE "Contacts" SET "SearchText" = 'Boston';
UPDATE "Invoices" SET "TaxRate" = 0.2;

WINDOW LAYOUT "Contact Details" RECORD 1;
