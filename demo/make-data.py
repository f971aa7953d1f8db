#!/usr/bin/env python3
"""Writes the demo Wine prefix's data below demo/drive_c (run from anywhere; output is reproducible).

Two products share drive C: the first keeps its tables in C:\\lumo and one folder per company
(C:\\lumo\\firmaN, with the electronic-invoice XML folders), the second in C:\\tandel (C:\\tandel\\firmaN,
C:\\tandel\\firma0 for the common tables). Report templates live in C:\\ruk\\RDBF.
Besides the data the backup collects, the tree holds things it must leave out: a folder named like a
table, files in subfolders, an old backup, other file kinds.
"""
import datetime
import os
import random
import shutil
import struct
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drive_c")
rng = random.Random(20250301)

FIRST_NAMES = ["Ana", "Bruno", "Carla", "Diego", "Elaine", "Fábio", "Gisele", "Hugo", "Íris", "João",
               "Larissa", "Márcio", "Natália", "Otávio", "Patrícia", "Renato", "Sílvia", "Tiago"]
LAST_NAMES = ["Almeida", "Barbosa", "Conceição", "Damasceno", "Esteves", "Figueiredo", "Gonçalves",
              "Henriques", "Loureiro", "Magalhães", "Nogueira", "Pereira", "Simões", "Vasconcelos"]
CITIES = [("São Paulo", "SP", "3550308"), ("Campinas", "SP", "3509502"), ("Curitiba", "PR", "4106902"),
          ("Belo Horizonte", "MG", "3106200"), ("Florianópolis", "SC", "4205407"),
          ("Ribeirão Preto", "SP", "3543402"), ("Londrina", "PR", "4113700")]
PRODUCTS = ["Parafuso sextavado 1/4", "Porca M8 zincada", "Arruela lisa 3/8", "Broca aço rápido 6mm",
            "Fita isolante 20m", "Luva de raspa", "Disco de corte 115mm", "Chave Phillips 3/16",
            "Cabo flexível 2,5mm", "Tomada 2P+T 10A", "Disjuntor 20A", "Lâmpada LED 9W",
            "Silicone acético 280g", "Trena 5m", "Serra copo 32mm", "Abraçadeira nylon 200mm"]


# --- dBASE III tables -------------------------------------------------------------------------

def dbf(fields, records, updated=datetime.date(2025, 2, 27)):
    """A dBASE III table: header, field descriptors, records, end-of-file mark. Text in code page 1252."""
    record_length = 1 + sum(length for _, _, length, _ in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack("<BBBBIHH", 0x03, updated.year - 1900, updated.month, updated.day,
                                len(records), header_length, record_length))
    out += bytes(17) + b"\x57" + bytes(2)  # language driver 0x57: ANSI (1252)
    for name, kind, length, decimals in fields:
        out += name.encode("ascii").ljust(11, b"\0") + kind.encode("ascii") + bytes(4)
        out += struct.pack("BB", length, decimals) + bytes(14)
    out += b"\x0d"
    for record in records:
        out += b" "
        for (name, kind, length, decimals), value in zip(fields, record):
            if kind == "N":
                text = f"{value:.{decimals}f}" if decimals else str(value)
                out += text.rjust(length).encode("ascii")
            elif kind == "D":
                out += value.strftime("%Y%m%d").encode("ascii")
            elif kind == "L":
                out += b"T" if value else b"F"
            else:
                out += str(value).encode("cp1252")[:length].ljust(length)
    out += b"\x1a"
    return bytes(out)


def person():
    return f"{rng.choice(FIRST_NAMES)} {rng.choice(LAST_NAMES)} {rng.choice(LAST_NAMES)}"


def cpf():
    base = [rng.randrange(10) for _ in range(9)]
    for weight_start in (10, 11):
        total = sum(d * w for d, w in zip(base, range(weight_start, 1, -1)))
        base.append((total * 10 % 11) % 10)
    return "".join(map(str, base))


def some_date(start=datetime.date(2023, 1, 1), days=800):
    return start + datetime.timedelta(days=rng.randrange(days))


CLIENT_FIELDS = [("CODIGO", "N", 6, 0), ("NOME", "C", 40, 0), ("CPFCNPJ", "C", 14, 0), ("CIDADE", "C", 25, 0),
                 ("UF", "C", 2, 0), ("FONE", "C", 14, 0), ("DTCAD", "D", 8, 0), ("ATIVO", "L", 1, 0)]
PRODUCT_FIELDS = [("CODIGO", "N", 6, 0), ("DESCRICAO", "C", 40, 0), ("UNIDADE", "C", 3, 0),
                  ("NCM", "C", 8, 0), ("PRECO", "N", 12, 2), ("ESTOQUE", "N", 10, 3)]
NOTE_FIELDS = [("NUMERO", "N", 9, 0), ("SERIE", "N", 3, 0), ("EMISSAO", "D", 8, 0), ("CLIENTE", "N", 6, 0),
               ("VALOR", "N", 12, 2), ("CHAVE", "C", 44, 0), ("SITUACAO", "C", 1, 0)]
ITEM_FIELDS = [("NUMERO", "N", 9, 0), ("ITEM", "N", 3, 0), ("PRODUTO", "N", 6, 0), ("QTDE", "N", 10, 3),
               ("UNITARIO", "N", 12, 2)]
PARAM_FIELDS = [("CHAVE", "C", 20, 0), ("VALOR", "C", 60, 0)]
STATE_FIELDS = [("UF", "C", 2, 0), ("NOME", "C", 20, 0), ("CODIBGE", "N", 2, 0), ("ICMS", "N", 5, 2)]


def clients(n):
    rows = []
    for code in range(1, n + 1):
        city, uf, _ = rng.choice(CITIES)
        rows.append([code, person(), cpf(), city, uf, f"({rng.randrange(11, 99)}){rng.randrange(30000000, 99999999)}",
                     some_date(), rng.random() > 0.1])
    return dbf(CLIENT_FIELDS, rows)


def products(n):
    return dbf(PRODUCT_FIELDS, [[code, PRODUCTS[(code - 1) % len(PRODUCTS)], rng.choice(["UN", "PC", "CX", "M"]),
                                 f"{rng.randrange(73000000, 85999999)}", rng.randrange(50, 90000) / 100,
                                 rng.randrange(0, 500000) / 1000] for code in range(1, n + 1)])


def notes(n, keys):
    return dbf(NOTE_FIELDS, [[number, 1, some_date(datetime.date(2025, 1, 2), 55), rng.randrange(1, 30),
                              rng.randrange(1000, 900000) / 100, keys[(number - 1) % len(keys)] if keys else "",
                              rng.choice("AAAC")] for number in range(1, n + 1)])


def items(n):
    return dbf(ITEM_FIELDS, [[1 + i // 3, 1 + i % 3, rng.randrange(1, 17), rng.randrange(1, 50000) / 1000,
                              rng.randrange(50, 90000) / 100] for i in range(n)])


def params(pairs):
    return dbf(PARAM_FIELDS, [list(p) for p in pairs])


def states():
    table = [("SP", "São Paulo", 35, 18), ("PR", "Paraná", 41, 19.5), ("MG", "Minas Gerais", 31, 18),
             ("SC", "Santa Catarina", 42, 17), ("RJ", "Rio de Janeiro", 33, 20), ("RS", "Rio Grande do Sul", 43, 17)]
    return dbf(STATE_FIELDS, [list(t) for t in table])


# --- NF-e documents ----------------------------------------------------------------------------

CNPJ = "11222333000181"  # the usual documentation example, not a real company
UF_CODE = "35"


def mod11_digit(digits):
    total, weight = 0, 2
    for d in reversed(digits):
        total += int(d) * weight
        weight = 2 if weight == 9 else weight + 1
    rest = total % 11
    return "0" if rest < 2 else str(11 - rest)


def access_key(number, issued, emission_type=1):
    body = f"{UF_CODE}{issued:%y%m}{CNPJ}55001{number:09d}{emission_type}{rng.randrange(10**7, 10**8)}"
    return body + mod11_digit(body)


def nfe_xml(number, issued, emission_type=1, protocol=True):
    key = access_key(number, issued, emission_type)
    city, uf, ibge = rng.choice(CITIES)
    lines, total = [], 0.0
    for i in range(1, rng.randrange(2, 4) + 1):
        qty, price = rng.randrange(1, 20), rng.randrange(100, 20000) / 100
        total += qty * price
        lines.append(f'<det nItem="{i}"><prod><cProd>{rng.randrange(1, 17)}</cProd>'
                     f'<xProd>{rng.choice(PRODUCTS)}</xProd><NCM>{rng.randrange(73000000, 85999999)}</NCM>'
                     f'<CFOP>5102</CFOP><uCom>UN</uCom><qCom>{qty}.0000</qCom><vUnCom>{price:.2f}</vUnCom>'
                     f'<vProd>{qty * price:.2f}</vProd></prod><imposto><ICMS><ICMSSN102><orig>0</orig>'
                     f'<CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>')
    stamp = f"{issued:%Y-%m-%d}T{rng.randrange(8, 18):02d}:{rng.randrange(60):02d}:00-03:00"
    nfe = (f'<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe Id="NFe{key}" versao="4.00"><ide>'
           f'<cUF>{UF_CODE}</cUF><cNF>{key[35:43]}</cNF><natOp>VENDA</natOp><mod>55</mod><serie>1</serie>'
           f'<nNF>{number}</nNF><dhEmi>{stamp}</dhEmi><tpNF>1</tpNF><tpEmis>{emission_type}</tpEmis>'
           f'<cDV>{key[-1]}</cDV><tpAmb>2</tpAmb></ide><emit><CNPJ>{CNPJ}</CNPJ>'
           f'<xNome>Ferragens Exemplo Ltda</xNome><enderEmit><xMun>São Paulo</xMun><UF>SP</UF></enderEmit>'
           f'</emit><dest><CPF>{cpf()}</CPF><xNome>{person()}</xNome><enderDest><cMun>{ibge}</cMun>'
           f'<xMun>{city}</xMun><UF>{uf}</UF></enderDest></dest>{"".join(lines)}<total><ICMSTot>'
           f'<vNF>{total:.2f}</vNF></ICMSTot></total></infNFe></NFe>')
    if not protocol:
        return key, nfe
    return key, (f'<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">{nfe}<protNFe versao="4.00">'
                 f'<infProt><tpAmb>2</tpAmb><chNFe>{key}</chNFe><dhRecbto>{stamp}</dhRecbto>'
                 f'<nProt>1{UF_CODE}25{rng.randrange(10**9, 10**10)}</nProt><cStat>100</cStat>'
                 f'<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>')


def batch_xml(number, issued):
    _, nfe = nfe_xml(number, issued, protocol=False)
    return (f'<enviNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><idLote>{number:015d}</idLote>'
            f'<indSinc>1</indSinc>{nfe}</enviNFe>')


def cancel_xml(key, issued):
    return (f'<procEventoNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00"><evento versao="1.00">'
            f'<infEvento Id="ID110111{key}01"><cOrgao>{UF_CODE}</cOrgao><tpAmb>2</tpAmb><CNPJ>{CNPJ}</CNPJ>'
            f'<chNFe>{key}</chNFe><dhEvento>{issued:%Y-%m-%d}T16:40:00-03:00</dhEvento><tpEvento>110111</tpEvento>'
            f'<nSeqEvento>1</nSeqEvento><detEvento versao="1.00"><descEvento>Cancelamento</descEvento>'
            f'<nProt>1{UF_CODE}25{rng.randrange(10**9, 10**10)}</nProt><xJust>Pedido cancelado pelo cliente</xJust>'
            f'</detEvento></infEvento></evento></procEventoNFe>')


def voided_xml(first, last, issued):
    return (f'<procInutNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><inutNFe versao="4.00">'
            f'<infInut Id="ID{UF_CODE}{issued:%y}{CNPJ}55001{first:09d}{last:09d}"><tpAmb>2</tpAmb>'
            f'<xServ>INUTILIZAR</xServ><cUF>{UF_CODE}</cUF><ano>{issued:%y}</ano><CNPJ>{CNPJ}</CNPJ><mod>55</mod>'
            f'<serie>1</serie><nNFIni>{first}</nNFIni><nNFFin>{last}</nNFFin>'
            f'<xJust>Falha no sistema durante a emissao</xJust></infInut></inutNFe></procInutNFe>')


# --- the tree ----------------------------------------------------------------------------------

XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'


def write(relative, data):
    if relative.endswith(".xml"):
        data = XML_DECLARATION + data
    path = os.path.join(ROOT, *relative.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


def first_layout_company(folder, xml_folders, count):
    keys = []
    for n in range(1, count + 1):
        key, xml = nfe_xml(n, some_date(datetime.date(2025, 1, 2), 55))
        keys.append(key)
        write(f"{folder}/{xml_folders['nfe']}/{key}-procNFe.xml", xml)
    write(f"{folder}/notas.dbf", notes(12, keys))
    write(f"{folder}/ITENS.DBF", items(30))
    write(f"{folder}/clientes.dbf", clients(18))
    write(f"{folder}/parametros.dbf", params([("EMPRESA", "Ferragens Exemplo Ltda"), ("CNPJ", CNPJ),
                                              ("SERIE", "1"), ("AMBIENTE", "2")]))
    return keys


def main():
    if os.path.isdir(ROOT):
        shutil.rmtree(ROOT)

    # C:\lumo, the first product: shared tables, report settings, user file.
    write("lumo/produtos.dbf", products(16))
    write("lumo/ESTADOS.DBF", states())
    write("lumo/cfop.dbf", params([("5102", "Venda de mercadoria adquirida"), ("5405", "Venda com ST"),
                                   ("1202", "Devolução de venda"), ("5949", "Outra saída")]))
    write("lumo/.usuarios.dbf", params([("ADMIN", "Administrador"), ("CAIXA1", "Caixa loja 1")]))
    write("lumo/rukrel.cfg", "[Relatorios]\r\nPasta=C:\\ruk\\RDBF\r\nImpressora=PDF\r\nCopias=1\r\n")
    write("lumo/RUKREL.IDX", bytes(rng.randrange(256) for _ in range(512)))
    write("lumo/siuser.dat", b"SIUSER\x00\x01" + bytes(rng.randrange(256) for _ in range(248)))
    write("lumo/sistema.dat", b"SISTEMA\x00" + bytes(rng.randrange(256) for _ in range(120)))
    write("lumo/leiame.txt", "Tabelas compartilhadas do sistema. Nao apague.\r\n")
    write("lumo/old.dbf/leiame.txt", "Pasta com nome de tabela: nao faz parte do backup.\r\n")
    write("lumo/historico/produtos2019.dbf", products(4))

    # Two companies of the first product; firma3 has every XML folder, firma7 only some, with other cases.
    keys = first_layout_company("lumo/firma3", {"nfe": "nfe"}, 3)
    issued = datetime.date(2025, 2, 10)
    for n in (4, 5):
        write(f"lumo/firma3/envio/lote{n:06d}.xml", batch_xml(n, issued))
    key, xml = nfe_xml(6, issued, emission_type=9)
    write(f"lumo/firma3/contig/{key}-procNFe.xml", xml)
    write("lumo/firma3/inutilizadas/inut-7-8.xml", voided_xml(7, 8, issued))
    write(f"lumo/firma3/cancel/{keys[1]}-procEventoNFe.xml", cancel_xml(keys[1], issued))
    write(f"lumo/firma3/cancel/{keys[2]}-procEventoNFe.xml", cancel_xml(keys[2], issued))
    write("lumo/firma3/nfe/danfe-000001.pdf", b"%PDF-1.4\n% demo\n%%EOF\n")
    key, xml = nfe_xml(900, datetime.date(2024, 11, 5))
    write(f"lumo/firma3/nfe/2024/{key}-procNFe.xml", xml)
    write("lumo/firma3/config.ini", "[Empresa]\r\nCodigo=3\r\nCertificado=A1\r\n")
    first_layout_company("lumo/firma7", {"nfe": "NFe"}, 2)
    write("lumo/firma7/envio/lote000003.xml", batch_xml(3, issued))

    # An old backup left in the company folder: a real 7z archive (never collected by the masks).
    old = os.path.join(ROOT, "lumo/firma3/backup01012025.7z")
    source = os.path.join(ROOT, "lumo/firma3/parametros.dbf")
    os.chmod(source, 0o644)
    os.utime(source, (1735725600, 1735725600))  # 2025-01-01 10:00 UTC, the day the old backup was made
    subprocess.run(["7z", "a", "-bso0", "-bsp0", old, source], check=True)

    # C:\tandel, the second product.
    write("tandel/clientes.dbf", clients(14))
    write("tandel/produtos.dbf", products(10))
    write("tandel/rukrel.cfg", "[Relatorios]\r\nPasta=C:\\ruk\\RDBF\r\n")
    write("tandel/RUKREL.MEM", bytes(rng.randrange(256) for _ in range(256)))
    write("tandel/siuser.dat", b"SIUSER\x00\x02" + bytes(rng.randrange(256) for _ in range(120)))
    write("tandel/TANDEL.DAT", b"TANDEL\x00\x07" + bytes(rng.randrange(256) for _ in range(200)))
    write("tandel/tandel.ini", "[Geral]\r\nEmpresaPadrao=1\r\n")
    write("tandel/firma0/cidades.dbf", params([(c, f"{ibge} {uf}") for c, uf, ibge in CITIES]))
    write("tandel/firma0/ESTADOS.DBF", states())
    write("tandel/firma1/clientes.dbf", clients(9))
    write("tandel/firma1/vendas.dbf", notes(8, []))
    write("tandel/firma1/vendas.cdx", bytes(rng.randrange(256) for _ in range(256)))
    write("tandel/firma1/backup/vendas.dbf", notes(2, []))

    # C:\ruk\RDBF, report templates shared by both products.
    for name, title in (("nota.fr3", "Nota de venda"), ("etiqueta.fr3", "Etiquetas de produtos"),
                        ("PEDIDO.FR3", "Pedido de compra")):
        write(f"ruk/RDBF/{name}", f'<?xml version="1.0" encoding="utf-8"?>\r\n<TfrxReport Version="6.9" '
              f'ReportOptions.Name="{title}"><TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">'
              f'<TfrxMasterData Name="MasterData1" Height="18.9"/></TfrxReportPage></TfrxReport>\r\n')
    write("ruk/RDBF/boleto.frx", dbf([("PLATFORM", "C", 8, 0), ("OBJTYPE", "N", 2, 0), ("EXPR", "C", 60, 0)],
                                     [["WINDOWS", 1, ""], ["WINDOWS", 8, "cliente.nome"], ["WINDOWS", 8, "valor"]]))
    write("ruk/RDBF/boleto.frt", bytes(rng.randrange(256) for _ in range(128)))
    write("ruk/RDBF/modelo.rpt", "Relatorio antigo\r\n")


if __name__ == "__main__":
    sys.exit(main())
