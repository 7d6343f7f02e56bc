#!/usr/bin/env bash
# The centre's set-up scripts as a chain's administrator runs them, on the
# throwaway centre (TEST_CENTRE_DSN): centre-setup with a relative output
# folder and a shop list with one bad line (nothing is made), then the list
# put right (the centre is made), then again with one shop more (only that
# shop is added); the PgBouncer it wrote started as it stands and reached by
# a shop over verified TLS only; centre-add-shop keeping max_client_conn; the
# shops' card-number prefixes (each given once); the guard job run from its
# files.
#   centre_setup_test.sh SOURCE_DIR CENTRE_DDL
set -euo pipefail
src=${1:?source folder}
ddl=${2:?centre-ddl program}
if [ -z "${TEST_CENTRE_DSN:-}" ]; then
  [ -n "${CI:-}" ] && { echo "TEST_CENTRE_DSN is not set, but CI needs the centre tests" >&2; exit 1; }
  echo "TEST_CENTRE_DSN is not set (scripts/test-centre start DIR)"
  exit 77
fi
field() { tr ' ' '\n' <<<"$TEST_CENTRE_DSN" | sed -n "s/^$1=//p"; }
rootcert=$(field rootcert)
export PGHOST=127.0.0.1 PGPORT=$(field port) PGUSER=$(field user) PGPASSWORD=$(field password) PGSSLMODE=require
export CENTRE_CA_CERT=$rootcert CENTRE_TLS_CERT=$rootcert CENTRE_TLS_KEY=${rootcert%.crt}.key
export CENTRE_DDL=$ddl CENTRE_JOBS=none
tag=t$$_$RANDOM
export CENTRE_DB=setup_$tag
port=$((20000 + RANDOM % 20000))
export CENTRE_LISTEN=127.0.0.1:$port
work=$(mktemp -d /tmp/centre-setup-test.XXXXXX)
chmod 711 "$work"
failures=0
check() { # what, then the command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
as_bouncer() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
cleanup() {
  [ -f "$work/out/pgbouncer.pid" ] && kill "$(cat "$work/out/pgbouncer.pid")" 2>/dev/null || true
  psql -X -q -d postgres -c "drop database if exists $CENTRE_DB with (force)" >/dev/null 2>&1 || true
  for r in ${tag}_a ${tag}_b ${tag}_c ${tag}_d ${tag}_e ${CENTRE_DB}_guard; do
    psql -X -q -d postgres -c "drop role if exists $r" >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
setup() { "$src/scripts/centre-setup" shops.txt out >setup.log 2>&1; }
# The shop role reaches the centre through PgBouncer as its shop (PgBouncer
# may still be reading its files again: a few tries).
shop_through_bouncer() { # role password shopno
  for _ in $(seq 1 50); do
    [ "$(PGPASSWORD=$2 psql -X -At "host=localhost port=$port dbname=$CENTRE_DB user=$1 sslmode=verify-full \
      sslrootcert=$work/out/ca.crt" -c 'select CentreShopNo()' 2>/dev/null)" = "$3" ] && return 0
    sleep 0.2
  done
  return 1
}
password_of() { sed -n 's/^CentrePassword=//p' "out/$1.ini"; }
no_database() { [ "$(psql -X -At -d postgres -c "select count(*) from pg_database where datname = '$CENTRE_DB'")" = 0 ]; }
refused() { ! setup; }

prefixes() { # the centre's card-number prefixes, "PREFIX:SHOP,..."
  psql -X -At -d "$CENTRE_DB" -c "select string_agg(sPrefix || ':' || sShopNo, ',' order by sPrefix) from tCentre_CardPrefix"
}

# Bad lines: the whole list is refused and nothing is made.
printf '# the shops of the chain\n0001 %s_a P1,P2\n0002 %s_b\n00-3 %s_c\n0005 %s_e P2\n' \
  "$tag" "$tag" "$tag" "$tag" >shops.txt
check "a list with a bad line is refused" refused
check "the refusal names the bad line" grep -q 'line 4: "00-3"' setup.log
check "and a card-number prefix listed twice" grep -q 'line 5: card-number prefix P2 is listed twice' setup.log
check "nothing made: no folder" test ! -e out
check "nothing made: no database" no_database
check "nothing made: no role" test "$(psql -X -At -d postgres -c "select count(*) from pg_roles where rolname like '${tag}%'")" = 0

# Put right: the centre is made, every path absolute, the files PgBouncer's.
sed -i '/^00-3/d;/^0005/d' shops.txt
check "the corrected list makes the centre" setup
check "the shop's card-number prefixes are the centre's" test "$(prefixes)" = "P1:0001,P2:0001"
check "folder 0700" test "$(stat -c %a out)" = 700
check "files 0600" test -z "$(find out -type f ! -name centre-guard ! -perm 600)"
if [ "$(id -u)" -eq 0 ]; then
  check "files belong to PgBouncer's user" test -z "$(find out ! -user postgres)"
fi
check "every path in pgbouncer.ini absolute" \
  bash -c '! grep -E "^(auth_file|client_tls_[a-z_]*file|server_tls_ca_file|logfile|pidfile) = [^/]" out/pgbouncer.ini'
check "no local socket" grep -qx 'unix_socket_dir =' out/pgbouncer.ini
for limit in query_timeout idle_transaction_timeout client_idle_timeout client_login_timeout; do
  check "$limit set" grep -q "^$limit = [1-9]" out/pgbouncer.ini
done
check "max_client_conn from two shops" grep -qx 'max_client_conn = 108' out/pgbouncer.ini
check "open files for PgBouncer's unit" grep -q '^LimitNOFILE=[0-9]' "out/$CENTRE_DB-pgbouncer.service"
check "a connection limit per address" grep -q "tcp dport $port ct state new add @per_source4 { ip saddr ct count over 16 }" \
  out/centre-limits.nft
check "the firewall rules load" nft -c -f out/centre-limits.nft
check "the shop's lines name the centre's address" grep -q "服务器IP localhost, 端口 $port" out/0001.ini
check "pg_hba keeps shops off the local socket" grep -q '^local   all     +centre_shop *reject' setup.log

as_bouncer pgbouncer -d "$work/out/pgbouncer.ini"
for _ in $(seq 1 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
check "a shop reaches the centre through PgBouncer over verified TLS" \
  shop_through_bouncer "${tag}_a" "$(password_of 0001)" 0001
check "not without TLS" bash -c "! PGPASSWORD='$(password_of 0001)' psql -X -At \
  'host=127.0.0.1 port=$port dbname=$CENTRE_DB user=${tag}_a sslmode=disable' -c 'select 1' >/dev/null 2>&1"
first=$(md5sum out/0001.ini)

# Run again with one shop more: only that shop is added.
echo "0003 ${tag}_c P3" >>shops.txt
sed -i "s/^0002 ${tag}_b\$/0002 ${tag}_b Q/" shops.txt
check "a second run succeeds" setup
check "the new shop's prefix and the one an old shop lacked are added" test "$(prefixes)" = "P1:0001,P2:0001,P3:0003,Q:0002"
check "the shops there are left as they are" grep -q "shop 0001 (role ${tag}_a) is at the centre already" setup.log
check "their lines too" test "$(md5sum out/0001.ini)" = "$first"
check "the new shop is added" test -s out/0003.ini
check "max_client_conn from three shops" grep -qx 'max_client_conn = 112' out/pgbouncer.ini
check "PgBouncer's user list has the three" test "$(wc -l <out/userlist.txt)" = 3
check "the new shop reaches the running PgBouncer" shop_through_bouncer "${tag}_c" "$(password_of 0003)" 0003

# A shop added on its own keeps PgBouncer's limit and list.
check "centre-add-shop adds a shop" bash -c \
  "CENTRE_OUT=out '$src/scripts/centre-add-shop' 0004 ${tag}_d >out/0004.ini 2>add.log"
check "max_client_conn from four shops" grep -qx 'max_client_conn = 116' out/pgbouncer.ini
check "that shop reaches the centre" shop_through_bouncer "${tag}_d" "$(password_of 0004)" 0004
check "a shop number twice is refused" bash -c "! CENTRE_OUT=out '$src/scripts/centre-add-shop' 0004 ${tag}_x 2>/dev/null"
check "a card-number prefix of another shop is refused" bash -c \
  "! CENTRE_OUT=out '$src/scripts/centre-add-shop' 0005 ${tag}_e P1 2>add.log && grep -q 'prefix P1 is given to shop 0001' add.log"
check "and nothing of that shop is made" test "$(psql -X -At -d postgres -c "select count(*) from pg_roles where rolname = '${tag}_e'")" = 0

# The guard job as its timer runs it.
check "the guard job runs from its files" bash -c \
  "out/centre-guard out/guard.env | grep -qx '0 shop sessions ended, 0 large objects removed'"

[ "$failures" -eq 0 ] || { echo "--- setup.log"; cat setup.log; exit 1; }
